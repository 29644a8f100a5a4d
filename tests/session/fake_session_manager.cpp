// A session manager of the X session protocol (XSMP, through libSM) that runs one log-off
// against the real quorvel: it asks the program to save (as before a log-off the user may still
// cancel), cancels, then ends the session. The program must save without ending, run on after
// the cancel, and end with its settings written once the session ends.
// fake_session_manager QUORVEL INI_FILE: exit status 0 when all held, 1 with a FAIL line if not.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Session {
  IceListenObj listener = nullptr;
  IceConn ice = nullptr;
  SmsConn sms = nullptr;
  bool registered = false;
  int saves_done = 0;
  bool closed = false;
  pid_t child = -1;
  int child_status = -1;
};

Session session;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "FAIL: %s\n", why.c_str());
  if (session.child > 0) kill(session.child, SIGKILL);
  std::exit(1);
}

Bool AnyLocalHost(char*) {
  return True;
}

// A connection that breaks is reported by the step that waits on it, not by libICE's exit().
void KeepGoing(IceConn) {}

Status RegisterClient(SmsConn sms, SmPointer, char* previous_id) {
  char* id = SmsGenerateClientID(sms);
  SmsRegisterClientReply(sms, id ? id : const_cast<char*>("quorvel-test"));
  std::free(id);
  std::free(previous_id);
  session.registered = true;
  return 1;
}

void InteractRequest(SmsConn sms, SmPointer, int) {
  SmsInteract(sms);
}
void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void Phase2Request(SmsConn sms, SmPointer) {
  SmsSaveYourselfPhase2(sms);
}
void SaveYourselfDone(SmsConn, SmPointer, Bool) {
  ++session.saves_done;
}
void CloseConnection(SmsConn sms, SmPointer, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  SmsCleanUp(sms);
  session.sms = nullptr;
  session.closed = true;
}
void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
  for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
  std::free(props);
}
void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}
void GetProperties(SmsConn sms, SmPointer) {
  SmsReturnProperties(sms, 0, nullptr);
}

Status NewClient(SmsConn sms, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
  session.sms = sms;
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
          SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
          SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
  callbacks->register_client.callback = RegisterClient;
  callbacks->interact_request.callback = InteractRequest;
  callbacks->interact_done.callback = InteractDone;
  callbacks->save_yourself_request.callback = SaveYourselfRequest;
  callbacks->save_yourself_phase2_request.callback = Phase2Request;
  callbacks->save_yourself_done.callback = SaveYourselfDone;
  callbacks->close_connection.callback = CloseConnection;
  callbacks->set_properties.callback = SetProperties;
  callbacks->delete_properties.callback = DeleteProperties;
  callbacks->get_properties.callback = GetProperties;
  return 1;
}

bool ChildRunning() {
  if (session.child_status >= 0) return false;
  int status = 0;
  if (waitpid(session.child, &status, WNOHANG) == session.child) {
    session.child_status = status;
    return false;
  }
  return true;
}

// Serves the connection (and accepts it) until `done` holds or `ms` have passed.
bool Serve(const std::function<bool()>& done, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd fd{};
    fd.events = POLLIN;
    const bool accepting = session.ice == nullptr;
    fd.fd = accepting ? IceGetListenConnectionNumber(session.listener)
                      : IceConnectionNumber(session.ice);
    if (session.closed) fd.fd = -1;
    poll(&fd, 1, 50);
    if (!(fd.revents & POLLIN)) continue;
    if (accepting) {
      IceAcceptStatus status{};
      session.ice = IceAcceptConnection(session.listener, &status);
      if (!session.ice) Fail("could not accept the program's connection");
      while (IceConnectionStatus(session.ice) == IceConnectPending) {
        IceProcessMessages(session.ice, nullptr, nullptr);
      }
      if (IceConnectionStatus(session.ice) != IceConnectAccepted) Fail("connection refused");
    } else if (IceProcessMessages(session.ice, nullptr, nullptr) != IceProcessMessagesSuccess) {
      session.closed = true;
    }
  }
  return true;
}

std::string Entry(const std::string& ini, const std::string& key) {
  std::ifstream file(ini);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
}

void Flush() {
  if (session.ice) IceFlush(session.ice);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: fake_session_manager QUORVEL INI_FILE");
  signal(SIGPIPE, SIG_IGN);
  IceSetIOErrorHandler(KeepGoing);
  const std::string ini = argv[2];
  char error[256] = "";
  if (!SmsInitialize("quorvel-test", "1", NewClient, nullptr, AnyLocalHost, sizeof error, error))
    Fail(std::string("no session manager: ") + error);
  int count = 0;
  IceListenObj* listeners = nullptr;
  if (!IceListenForConnections(&count, &listeners, sizeof error, error))
    Fail(std::string("cannot listen: ") + error);
  // Only the local socket is offered and kept open: the test talks to nothing else.
  for (int i = 0; i < count; ++i) {
    char* address = IceGetListenConnectionString(listeners[i]);
    const bool local = address && std::strncmp(address, "local/", 6) == 0;
    std::free(address);
    if (local && !session.listener) {
      session.listener = listeners[i];
    } else {
      close(IceGetListenConnectionNumber(listeners[i]));
    }
  }
  if (!session.listener) Fail("no local socket to listen on");
  IceSetHostBasedAuthProc(session.listener, AnyLocalHost);
  char* ids = IceComposeNetworkIdList(1, &session.listener);
  setenv("SESSION_MANAGER", ids, 1);
  std::free(ids);

  session.child = fork();
  if (session.child == 0) {
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }
  if (!Serve([] { return session.registered; }, 10000)) Fail("the program never joined");
  Serve([] { return false; }, 1500);  // its window comes up
  if (!ChildRunning()) Fail("the program ended on its own");

  // Before a log-off: save everything, the user may still cancel.
  SmsSaveYourself(session.sms, SmSaveBoth, True, SmInteractStyleAny, False);
  Flush();
  if (!Serve([] { return session.saves_done == 1; }, 10000)) Fail("the save was never done");
  if (!ChildRunning()) Fail("the program ended when asked to save");
  if (Entry(ini, "Mini") != "no" || !IsNumber(Entry(ini, "Top")) || !IsNumber(Entry(ini, "Left")))
    Fail("the save wrote Mini='" + Entry(ini, "Mini") + "' Top='" + Entry(ini, "Top") + "'");

  // The user cancels the log-off: the program runs on.
  SmsShutdownCancelled(session.sms);
  Flush();
  Serve([] { return false; }, 1500);
  if (!ChildRunning()) Fail("the program ended when the log-off was cancelled");

  // The session ends for real: the program ends with its settings written again.
  const utimbuf long_ago{946684800, 946684800};
  utime(ini.c_str(), &long_ago);
  SmsDie(session.sms);
  Flush();
  if (!Serve([] { return !ChildRunning(); }, 10000))
    Fail("the program did not end with the session");
  if (!WIFEXITED(session.child_status) || WEXITSTATUS(session.child_status) != 0)
    Fail("the program ended with status " + std::to_string(session.child_status));
  struct stat info {};
  if (stat(ini.c_str(), &info) != 0 || info.st_mtime == 946684800)
    Fail("the settings were not written at the session's end");
  if (Entry(ini, "Mini") != "no") Fail("Mini is '" + Entry(ini, "Mini") + "' at the end");
  std::printf("ok: saved when asked, ran on after the cancel, ended with the session\n");
  return 0;
}
