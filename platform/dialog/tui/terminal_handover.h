// The terminal between the toolkit and everyone else: an editor the dialog
// waits for, the shell while the program is stopped, and whatever the
// user runs after a signal ended the program. Implemented by the terminal
// session (run_on_terminal.cpp), which knows the modes the program found.
#pragma once

namespace win::tui {

// Gives the terminal back as the program found it: the toolkit's screen
// is left (the user's own screen comes back) and the modes the program
// started with are set again. Nothing happens when it is already given
// back or no session is running.
void LeaveScreen();

// Takes the terminal again for the toolkit: its modes, its screen, empty.
// What was on it is drawn again when the front end next looks
// (TakeRedrawRequest). Nothing happens unless LeaveScreen gave it back.
void EnterScreen();

// True once after the terminal was taken back (after a stop, or after a
// program that had it): the screen must be drawn whole again.
bool TakeRedrawRequest();

}  // namespace win::tui
