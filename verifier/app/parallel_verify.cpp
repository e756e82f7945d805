#include "verifier/app/parallel_verify.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <streambuf>

#include "platform/process.h"
#include "platform/shared_journal.h"
#include "platform/sys.h"
#include "verifier/app/load_locks.h"
#include "verifier/app/start_verify.h"
#include "verifier/app/worker_channel.h"
#include "verifier/checks/checks.h"
#include "verifier/frameindex/shared_kept_indexes.h"

namespace app {

namespace {

using channel::Kind;
using channel::Message;

// ---- the worker's side ----

struct WorkerSide {
  bool active = false;
  int fd = -1;
  int commands = -1;  // where the parent says which chain to do next
  bool noMoreChains = false;
  bool parentGone = false;
  StepChain chain;
  std::vector<StepChain> chains;  // every chain of the command, as the parent cut them
  std::string loadKey;  // of the load under way
  // Messages not yet written: a write a message would wake the parent for
  // every verdict.
  std::string pending;
  // While a verdict is printed, standard output goes into the Verdicts
  // message at verdicts in pending, opened when none is the last message.
  bool inVerdict = false;
  std::size_t verdicts = std::string::npos;
};
WorkerSide worker;
// Made by the parent before the first fork, so that every worker shares them.
LoadLocks loadLocks;

// What unwinds a new worker out of the parent's loop.
struct BecameWorker {};

// Writes what is pending. A parent that went away wants nothing more: the
// run stops as on a signal and what is left is dropped.
void Flush() {
  if (worker.pending.empty() || worker.parentGone) return;
  if (win::sys::WriteFully(worker.fd, worker.pending.data(), worker.pending.size()) !=
      static_cast<long>(worker.pending.size())) {
    worker.parentGone = true;
    checks::RequestStop(SIGTERM);
  }
  worker.pending.clear();
  worker.verdicts = std::string::npos;
}

void Send(Kind kind, const char* payload, std::size_t size) {
  if (!worker.active || worker.parentGone) return;
  if (kind == Kind::Out && worker.inVerdict) {
    if (worker.verdicts == std::string::npos) worker.verdicts = channel::OpenVerdicts(&worker.pending);
    channel::AddVerdictBytes(&worker.pending, worker.verdicts, payload, size);
  } else {
    worker.verdicts = std::string::npos;  // the verdicts after this are in order behind it
    channel::AppendFrame(&worker.pending, kind, payload, size);
  }
  if (worker.pending.size() >= 65536) Flush();
}

void Send(Kind kind, const std::string& payload) { Send(kind, payload.data(), payload.size()); }

void SendNumber(Kind kind, std::int64_t number) {
  Send(kind, channel::Encoder().Number(number).bytes());
}

// Standard output and standard error of a worker: each write becomes one
// message, so their order against everything else is kept.
ssize_t CookieWrite(void* cookie, const char* buf, size_t size) {
  Send(static_cast<Kind>(reinterpret_cast<std::intptr_t>(cookie)), buf, size);
  return static_cast<ssize_t>(size);
}

class MessageBuf : public std::streambuf {
 public:
  explicit MessageBuf(Kind kind) : kind_(kind) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    Send(kind_, s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type ch) override {
    if (ch != traits_type::eof()) {
      const char c = static_cast<char>(ch);
      Send(kind_, &c, 1);
    }
    return traits_type::not_eof(ch);
  }

 private:
  Kind kind_;
};

std::FILE* MessageStream(Kind kind) {
  cookie_io_functions_t io{};
  io.write = CookieWrite;
  std::FILE* stream =
      fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(kind)), "w", io);
  if (stream != nullptr) setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

void OnWorkerStop(int signal) { checks::RequestStop(signal); }

// Asks for the chain after the one just taken, at once: it is then at hand
// when this one ends. Asked only at the end, every chain of one document
// had its worker wait for the parent to wake and answer.
void AskForNextChain() {
  Send(Kind::Idle, "");
  Flush();
}

// The end of the program inside a run (an unrecoverable markup error):
// the parent ends the command when its output reaches this point.
[[noreturn]] void WorkerExit(int status) {
  loadLocks.Unlock();
  SendNumber(Kind::Exit, status);
  Flush();
  _exit(status);
}

// A forked process becomes a worker: it does the chain given, tells the
// parent everything over fd, and reads the chain to do next from
// `commands` until there is none. Its chains come in the order of the
// steps, so it goes through them as the serial command goes through all.
void BecomeWorker(int fd, int commands, const StepChain& chain) {
  worker.active = true;
  worker.fd = fd;
  worker.commands = commands;
  worker.chain = chain;
  // A stop signal may come twice (from the terminal to the whole group and
  // passed on by the parent): the second must not end the worker at once.
  struct sigaction stop{};
  stop.sa_handler = OnWorkerStop;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction previous{};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaction(signal, &stop, nullptr);
  }
  win::SetExitHook(WorkerExit);
  static MessageBuf outBuf(Kind::Out), errBuf(Kind::Err);
  std::cout.rdbuf(&outBuf);
  std::cerr.rdbuf(&errBuf);
  if (std::FILE* out = MessageStream(Kind::Out)) stdout = out;
  if (std::FILE* err = MessageStream(Kind::Err)) stderr = err;
  AskForNextChain();
}

// ---- the parent's side ----

struct StepRecord {
  std::vector<Message> events;
  std::size_t handled = 0;  // events put out (or dropped) so far
  bool begun = false;
  bool ended = false;
  bool interrupted = false;
  std::size_t chain = 0;
};

struct WorkerRecord {
  pid_t pid = -1;
  int fd = -1;
  int commands = -1;   // closed once it is to get no more chains
  std::string buffer;
  std::size_t offset = 0;
  long step = -1;      // the step its messages are about
  std::size_t chain = 0;  // the chain it was given last
  // Chains given for its request but not yet taken (it takes one, and asks
  // again, when the one before ends): none or one.
  std::vector<std::size_t> untaken;
  bool asked = false;  // its request waits for the end of the chain it runs
  bool eof = false;    // everything it will ever say has been read
  bool done = false;   // it said it ended of its own accord
  int status = 0;      // as waitpid gave it, once eof
};

const char* SignalName(int signal) {
  const char* name = strsignal(signal);
  return name != nullptr ? name : "unknown signal";
}

class Parallel {
 public:
  Parallel(const std::vector<StepChain>& chains, int jobs, const ParallelHooks& hooks)
      : chains_(chains), jobs_(jobs), hooks_(hooks), chainWorker_(chains.size(), -1) {
    steps_.resize(chains.empty() ? 0 : chains.back().last + 1);
    for (std::size_t k = 0; k < chains.size(); ++k)
      for (std::size_t s = chains[k].first; s <= chains[k].last; ++s) steps_[s].chain = k;
  }

  bool Run() {
    if (!loadLocks.Create()) return false;
    if (!StartWorkers()) return false;
    int roundsAfter = 0;  // since the output was finished
    while (true) {
      if (checks::StopRequested()) Stopping();
      Emit();
      if (finished_ && LiveWorkers() == 0) break;
      if (!finished_) StartWorkers();
      // Ten seconds after the stop a worker still running is not stopping.
      if (finished_ && ++roundsAfter == 100)
        for (const WorkerRecord& w : workers_)
          if (!w.eof) kill(w.pid, SIGKILL);
      Wait(100);
      if (hooks_.progress && !finished_) hooks_.progress(cursor_, steps_.size());
    }
    return true;
  }

 private:
  int LiveWorkers() const {
    int live = 0;
    for (const WorkerRecord& w : workers_) live += w.eof ? 0 : 1;
    return live;
  }

  // Forks workers for the next chains while there is room. False only when
  // not even the first could be started.
  // The next chain to start a worker for: one a dead worker never took
  // first, in order, then the next of all.
  bool ChainToStart(std::size_t* chain) const {
    if (!retaken_.empty()) *chain = *retaken_.begin();
    else if (nextChain_ < chains_.size()) *chain = nextChain_;
    else return false;
    return true;
  }

  bool StartWorkers() {
    std::size_t chain = 0;
    while (!stopping_ && ChainToStart(&chain) && LiveWorkers() < jobs_) {
      int fds[2], commands[2];
      if (pipe2(fds, O_CLOEXEC) != 0) return NoMoreWorkers();
      if (pipe2(commands, O_CLOEXEC) != 0) {
        win::sys::Close(fds[0]);
        win::sys::Close(fds[1]);
        return NoMoreWorkers();
      }
      // Whatever the parent has buffered must not be written twice.
      std::fflush(stdout);
      std::fflush(stderr);
      const pid_t pid = fork();
      if (pid < 0) {
        for (const int fd : {fds[0], fds[1], commands[0], commands[1]}) win::sys::Close(fd);
        return NoMoreWorkers();
      }
      if (pid == 0) {
        win::sys::Close(fds[0]);
        win::sys::Close(commands[1]);
        for (const WorkerRecord& w : workers_) {
          if (w.fd >= 0) win::sys::Close(w.fd);
          if (w.commands >= 0) win::sys::Close(w.commands);
        }
        worker.chains = chains_;
        BecomeWorker(fds[1], commands[0], chains_[chain]);
        throw BecameWorker{};
      }
      win::sys::Close(fds[1]);
      win::sys::Close(commands[0]);
      WorkerRecord record;
      record.pid = pid;
      record.fd = fds[0];
      record.commands = commands[1];
      record.chain = chain;
      chainWorker_[chain] = static_cast<int>(workers_.size());
      workers_.push_back(std::move(record));
      if (!retaken_.empty() && *retaken_.begin() == chain) retaken_.erase(retaken_.begin());
      else ++nextChain_;
    }
    return true;
  }

  // The system gives no more processes: the chains not started are done by
  // the workers to come, or, when none runs, the command cannot go on.
  bool NoMoreWorkers() {
    if (workers_.empty()) return false;
    if (LiveWorkers() == 0) {
      // Nothing will start them: they are lost like a dead worker's.
      for (std::size_t k = nextChain_; k < chains_.size(); ++k) lostChains_.insert(k);
      lostChains_.insert(retaken_.begin(), retaken_.end());
      retaken_.clear();
      nextChain_ = chains_.size();
    }
    return true;
  }

  void Stopping() {
    if (stopping_) return;
    stopping_ = true;
    int signal = checks::StopReason();
    if (signal != SIGINT && signal != SIGTERM) signal = SIGTERM;
    for (const WorkerRecord& w : workers_)
      if (!w.eof) kill(w.pid, signal);
    // A worker waiting for its next chain gets none.
    for (WorkerRecord& w : workers_)
      if (w.commands >= 0) {
        win::sys::Close(w.commands);
        w.commands = -1;
      }
  }

  // Reads what the workers have said, waiting up to `milliseconds` for
  // the first of it.
  void Wait(int milliseconds) {
    std::vector<pollfd> polled;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < workers_.size(); ++i) {
      if (workers_[i].eof) continue;
      polled.push_back({workers_[i].fd, POLLIN, 0});
      which.push_back(i);
    }
    if (polled.empty()) return;
    const int ready = poll(polled.data(), polled.size(), milliseconds);
    if (ready <= 0) return;  // EINTR: a signal, seen by the loop
    for (std::size_t p = 0; p < polled.size(); ++p)
      if (polled[p].revents != 0) ReadFrom(workers_[which[p]]);
  }

  // Everything the workers have said so far, without waiting.
  void Drain() {
    for (int round = 0; round < 64; ++round) {
      bool more = false;
      for (WorkerRecord& w : workers_) {
        if (w.eof) continue;
        pollfd one{w.fd, POLLIN, 0};
        if (poll(&one, 1, 0) == 1 && one.revents != 0) more = ReadFrom(w) || more;
      }
      if (!more) return;
    }
  }

  // One read from a worker; true when bytes came.
  bool ReadFrom(WorkerRecord& w) {
    char chunk[65536];
    const ssize_t n = win::sys::Read(w.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) return false;
    if (n <= 0) {
      Ended(w);
      return false;
    }
    w.buffer.append(chunk, static_cast<std::size_t>(n));
    Message message;
    int taken;
    while ((taken = channel::TakeMessage(w.buffer, &w.offset, &message)) == 1)
      Take(w, std::move(message));
    if (taken < 0) {
      // Not a message: the worker is not what it should be.
      kill(w.pid, SIGKILL);
      Ended(w);
    }
    w.buffer.erase(0, w.offset);
    w.offset = 0;
    return true;
  }

  // The next chain not yet given, or word that there is none.
  void GiveChain(WorkerRecord& w) {
    if (w.commands < 0) return;
    if (stopping_ || nextChain_ >= chains_.size()) {
      win::sys::Close(w.commands);
      w.commands = -1;
      return;
    }
    const std::string command = channel::Encoder().Number(static_cast<std::int64_t>(nextChain_)).bytes();
    if (win::sys::WriteFully(w.commands, command.data(), command.size()) !=
        static_cast<long>(command.size()))
      return;  // it is gone: its end is seen on its pipe
    w.chain = nextChain_;
    w.untaken.push_back(nextChain_);
    chainWorker_[nextChain_] = static_cast<int>(&w - workers_.data());
    ++nextChain_;
  }

  void Ended(WorkerRecord& w) {
    w.eof = true;
    win::sys::Close(w.fd);
    w.fd = -1;
    if (w.commands >= 0) win::sys::Close(w.commands);
    w.commands = -1;
    while (waitpid(w.pid, &w.status, 0) < 0 && errno == EINTR) {
    }
    // A chain it was given but never took is no run of its: another
    // worker does it, as though it had never been given.
    for (const std::size_t k : w.untaken) {
      chainWorker_[k] = -1;
      retaken_.insert(k);
    }
    w.untaken.clear();
  }

  void Take(WorkerRecord& w, Message&& taken) {
    const Message& message = taken;
    if (message.kind == Kind::StepBegin) {
      const std::int64_t step = channel::Decoder(message.payload).Number();
      if (step < 0 || static_cast<std::size_t>(step) >= steps_.size()) return;
      w.step = static_cast<long>(step);
      steps_[w.step].begun = true;
      return;
    }
    if (message.kind == Kind::Done) {
      w.done = true;
      return;
    }
    if (message.kind == Kind::Idle) {
      // The chain given for the request before is taken now.
      if (!w.untaken.empty()) w.untaken.erase(w.untaken.begin());
      // Near the end of the chains, one given ahead could wait behind a
      // long run while another worker has nothing to do: the request is
      // answered when the worker's chain ends.
      if (chains_.size() - nextChain_ > static_cast<std::size_t>(LiveWorkers())) GiveChain(w);
      else w.asked = true;
      return;
    }
    if (w.step < 0) return;
    StepRecord& step = steps_[w.step];
    step.events.push_back(std::move(taken));
    const Message& kept = step.events.back();
    if (kept.kind == Kind::StepEnd) {
      step.ended = true;
      if (w.asked && static_cast<std::size_t>(w.step) == chains_[step.chain].last) {
        w.asked = false;
        GiveChain(w);
      }
      channel::Decoder d(kept.payload);
      d.Number();
      step.interrupted = d.Number() == static_cast<int>(RunResult::Interrupted);
      // A worker stopped by a signal sent to it alone stops the command.
      const std::int64_t signal = d.Number();
      if ((signal == SIGINT || signal == SIGTERM) && !checks::StopRequested())
        checks::RequestStop(static_cast<int>(signal));
    }
    if (kept.kind == Kind::LoadEnd) NoteBuild(step);
  }

  // The events of the first build of each document's index, wherever it
  // happened, for the first step in order that loads the document.
  void NoteBuild(const StepRecord& step) {
    channel::Decoder d(step.events.back().payload);
    const std::string key = d.Text();
    if (d.Number() != 1 || builds_.count(key) != 0) return;
    std::size_t begin = step.events.size() - 1;
    while (begin > 0 && step.events[begin - 1].kind != Kind::LoadBegin) --begin;
    builds_[key].assign(step.events.begin() + static_cast<long>(begin), step.events.end() - 1);
  }

  // ---- putting out, in order ----

  void Emit() {
    while (!finished_ && cursor_ < steps_.size()) {
      StepRecord& step = steps_[cursor_];
      const bool whole = EmitEvents(step);
      if (whole && step.ended) {
        // Put out for good: its memory goes to the steps still coming.
        std::vector<Message>().swap(step.events);
        ++cursor_;
        if (step.interrupted) finished_ = true;
        continue;
      }
      // Not ended: is more to come?
      const std::size_t k = step.chain;
      if (lostChains_.count(k) != 0) {
        LoseChainFrom(cursor_, "no process could be started to verify it");
        continue;
      }
      const int wi = chainWorker_[k];
      if (wi < 0) {
        if (stopping_) finished_ = true;  // never to be started
        return;
      }
      WorkerRecord& w = workers_[wi];
      if (!w.eof) return;  // waiting for the rest of the step, or of a load in it
      if (w.done && !step.begun) {
        finished_ = true;  // it stopped before this step, as asked
        Stopping();
        return;
      }
      LoseChainFrom(cursor_, WhyLost(w));
    }
    if (cursor_ >= steps_.size()) finished_ = true;
  }

  std::string WhyLost(const WorkerRecord& w) const {
    if (WIFSIGNALED(w.status))
      return "the process verifying it was killed by signal " + std::to_string(WTERMSIG(w.status)) +
             " (" + SignalName(WTERMSIG(w.status)) + ")";
    return "the process verifying it ended with status " + std::to_string(WEXITSTATUS(w.status)) +
           " before it was done";
  }

  // A worker died: its step under way and the rest of its chain are runs
  // that could not be done, said once each.
  void LoseChainFrom(std::size_t from, const std::string& why) {
    const std::size_t last = chains_[steps_[from].chain].last;
    for (std::size_t s = from; s <= last; ++s) {
      StepRecord& step = steps_[s];
      // What it said before it died, loads and all, stands as said.
      for (; step.handled < step.events.size(); ++step.handled)
        if (step.events[step.handled].kind != Kind::LoadBegin &&
            step.events[step.handled].kind != Kind::LoadEnd)
          Dispatch(step.events[step.handled]);
      hooks_.stepLost(s, why);
    }
    cursor_ = last + 1;
  }

  // Puts out the step's events received so far; false while a load's
  // events are not all in yet.
  bool EmitEvents(StepRecord& step) {
    while (step.handled < step.events.size()) {
      const Message& message = step.events[step.handled];
      if (message.kind != Kind::LoadBegin) {
        Dispatch(message);
        ++step.handled;
        continue;
      }
      std::size_t end = step.handled + 1;
      while (end < step.events.size() && step.events[end].kind != Kind::LoadEnd) ++end;
      if (end == step.events.size()) return false;
      EmitLoad(step, step.handled, end);
      step.handled = end + 1;
    }
    return true;
  }

  void EmitLoad(const StepRecord& step, std::size_t begin, std::size_t end) {
    channel::Decoder d(step.events[end].payload);
    const std::string key = d.Text();
    const bool built = d.Number() == 1;
    const bool first = placed_.insert(key).second;
    if (!first) {
      // The serial command found the index built by then.
      if (!built) DispatchEvents(step, begin + 1, end);
      return;
    }
    if (!built) {
      // Current because another worker built it meanwhile? That one said so
      // before this load could begin.
      Drain();
      const auto build = builds_.find(key);
      if (build != builds_.end()) {
        for (const Message& message : build->second) Dispatch(message);
        return;
      }
    }
    DispatchEvents(step, begin + 1, end);
  }

  // The step's events [begin, end), each taken by its place: reading from
  // the workers meanwhile may move them.
  void DispatchEvents(const StepRecord& step, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) Dispatch(step.events[i]);
  }

  void Dispatch(const Message& message) {
    switch (message.kind) {
      case Kind::Out: hooks_.out(message.payload); break;
      case Kind::Err: hooks_.err(message.payload); break;
      case Kind::Found: {
        Finding finding;
        if (channel::DecodeFinding(message.payload, &finding)) hooks_.found(std::move(finding));
        break;
      }
      case Kind::Verdicts: {
        Results::Printed counts;
        std::string_view bytes;
        if (hooks_.verdicts && channel::DecodeVerdicts(message.payload, &counts, &bytes))
          hooks_.verdicts(counts, bytes);
        break;
      }
      case Kind::Document: {
        DocumentOutcome document;
        if (channel::DecodeDocument(message.payload, &document))
          hooks_.document(std::move(document));
        break;
      }
      case Kind::Finish: hooks_.finish(); break;
      case Kind::StepEnd: {
        channel::Decoder d(message.payload);
        StepResult result;
        result.failed = d.Number() != 0;
        result.result = static_cast<int>(d.Number());
        hooks_.stepEnded(result);
        break;
      }
      case Kind::Exit: {
        const int status = static_cast<int>(channel::Decoder(message.payload).Number());
        EndWorkers();
        hooks_.exitProgram(status);
        break;
      }
      default: break;
    }
  }

  // The command ends here: the other workers stop as a stop signal stops
  // them, and are waited for.
  void EndWorkers() {
    for (const WorkerRecord& w : workers_)
      if (!w.eof) kill(w.pid, SIGTERM);
    for (int round = 0; round < 600 && LiveWorkers() > 0; ++round) {
      Wait(100);
      // Ten seconds after the stop a worker still running is not stopping.
      if (round == 100)
        for (const WorkerRecord& w : workers_)
          if (!w.eof) kill(w.pid, SIGKILL);
    }
  }

  const std::vector<StepChain>& chains_;
  const int jobs_;
  const ParallelHooks& hooks_;
  std::vector<StepRecord> steps_;
  std::vector<WorkerRecord> workers_;
  std::vector<int> chainWorker_;
  std::set<std::size_t> lostChains_;
  std::set<std::size_t> retaken_;  // given to a worker that died before taking them
  std::size_t nextChain_ = 0;
  std::size_t cursor_ = 0;
  bool stopping_ = false;
  bool finished_ = false;
  std::set<std::string> placed_;
  std::map<std::string, std::vector<Message>> builds_;
};

}  // namespace

ParallelOutcome RunChainsInParallel(const std::vector<StepChain>& chains, int jobs,
                                    const ParallelHooks& hooks) {
  if (chains.empty() || jobs < 1) return ParallelOutcome::NotStarted;
  // A worker leaves the parent's bookkeeping behind without freeing it:
  // freeing would copy every page of it that the fork shares.
  auto* parallel = new Parallel(chains, jobs, hooks);
  try {
    // The workers' creates and deletes, shared so that a listing of a
    // directory they all write into follows each other's files instead of
    // being read again after each. Without one they merely list again.
    win::journal::Start();
    // What one worker read of a document another one need not read again.
    frameindex::StartSharedKeptIndexes();
    const bool ran = parallel->Run();
    frameindex::EndSharedKeptIndexes();
    win::journal::End();
    delete parallel;
    return ran ? ParallelOutcome::Done : ParallelOutcome::NotStarted;
  } catch (const BecameWorker&) {
    return ParallelOutcome::Worker;
  }
}

// The chain the parent gave for the last request; false when it gives none.
bool NextChain() {
  char bytes[8];
  if (win::sys::ReadFully(worker.commands, bytes, sizeof bytes) != static_cast<long>(sizeof bytes))
    return false;
  const std::string command(bytes, sizeof bytes);
  channel::Decoder d(command);
  const std::int64_t index = d.Number();
  if (index < 0 || static_cast<std::size_t>(index) >= worker.chains.size()) return false;
  worker.chain = worker.chains[static_cast<std::size_t>(index)];
  AskForNextChain();
  return true;
}

bool WorkerRunsStep(std::size_t step) {
  if (!worker.active || worker.noMoreChains) return false;
  if (step > worker.chain.last && !NextChain()) {
    worker.noMoreChains = true;
    return false;
  }
  if (step < worker.chain.first) return false;
  SendNumber(Kind::StepBegin, static_cast<std::int64_t>(step));
  return true;
}

void WorkerStepEnd(const StepResult& result, const DocumentOutcome& document) {
  if (!worker.active) return;
  loadLocks.Unlock();
  Send(Kind::Document, channel::EncodeDocument(document));
  Send(Kind::StepEnd, channel::Encoder()
                          .Number(result.failed ? 1 : 0)
                          .Number(result.result)
                          .Number(checks::StopReason())
                          .bytes());
  Flush();
}

void WorkerDone() {
  Send(Kind::Done, "");
  Flush();
  _exit(0);
}

bool InWorker() { return worker.active; }

void WorkerSendFinding(const Finding& finding) {
  Send(Kind::Found, channel::EncodeFinding(finding));
}

void WorkerBeginVerdict() { worker.inVerdict = worker.active; }

void WorkerEndVerdict(Standing standing) {
  worker.inVerdict = false;
  if (!worker.active || worker.parentGone) return;
  if (worker.verdicts == std::string::npos) worker.verdicts = channel::OpenVerdicts(&worker.pending);
  channel::CountVerdict(&worker.pending, worker.verdicts, standing);
}

void WorkerSendDocument(const DocumentOutcome& document) {
  Send(Kind::Document, channel::EncodeDocument(document));
}

void WorkerSendFinish() { Send(Kind::Finish, ""); }

void WorkerLoadBegin(const std::string& key) {
  if (!worker.active) return;
  loadLocks.Lock(key);
  worker.loadKey = key;
  Send(Kind::LoadBegin, channel::Encoder().Text(key).bytes());
}

void WorkerLoadEnd(bool built) {
  if (!worker.active) return;
  // The key is the one the lock was taken for: the message names it again
  // so the parent needs no state of its own per worker.
  Send(Kind::LoadEnd, channel::Encoder().Text(worker.loadKey).Number(built ? 1 : 0).bytes());
  // A build is told before another worker can find its index current.
  if (built) Flush();
  loadLocks.Unlock();
}

}  // namespace app
