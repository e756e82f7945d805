#include "verifier/app/batch_verify.h"

int main(int argc, char** argv) { return app::XrefscanCommand(argc, argv); }
