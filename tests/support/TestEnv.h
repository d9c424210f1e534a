// Helpers every test shares: where the private Firebird server listens, its
// SYSDBA password, and fresh folders for test databases.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <process.h>
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testenv {

namespace detail {

// Under ctest the fbserver fixture always sets these, so a missing one means
// the test was not registered with SERVER or was run by hand: fail loudly (the
// exception fails the calling test with this message) rather than skip and
// hide a test that never ran.
inline std::string RequiredEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(std::string(name) +
                             " is not set: register this test with SERVER in restaurol_add_test "
                             "(or start scripts/firebird-server and export " +
                             name + " when running it by hand)");
  }
  return value;
}

inline std::string SafeTag(const std::string& tag) {
  std::string out;
  for (char c : tag) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    out += plain ? c : '_';
  }
  return out.empty() ? std::string("data") : out;
}

}  // namespace detail

// The operating-system calls the tests make, one small function each.

// This process's id.
inline long ProcessId() {
#ifdef _WIN32
  return static_cast<long>(::_getpid());
#else
  return static_cast<long>(::getpid());
#endif
}

// Sets (or, with an empty value, removes) an environment variable.
inline void SetEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), value.c_str());
#else
  if (value.empty()) {
    ::unsetenv(name.c_str());
  } else {
    ::setenv(name.c_str(), value.c_str(), 1);
  }
#endif
}

// The file that reads as empty and swallows what is written to it.
inline std::string NullDevice() {
#ifdef _WIN32
  return "NUL";
#else
  return "/dev/null";
#endif
}

// Runs `program` with `args` in folder `dir`: standard input from file
// `input`, output and errors into files `out` and `err`. Returns the exit
// code, or -1 when the program could not run or did not exit by itself.
inline int RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, const std::string& input, const std::string& out,
                      const std::string& err) {
#ifdef _WIN32
  // The command line, quoted the way the C runtime splits it again.
  auto quote = [](const std::string& a) {
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
    std::string q = "\"";
    for (size_t i = 0;; ++i) {
      size_t backslashes = 0;
      while (i < a.size() && a[i] == '\\') {
        ++i;
        ++backslashes;
      }
      if (i == a.size()) {
        q.append(backslashes * 2, '\\');
        break;
      }
      if (a[i] == '"') {
        q.append(backslashes * 2 + 1, '\\');
      } else {
        q.append(backslashes, '\\');
      }
      q += a[i];
    }
    return q + "\"";
  };
  std::string line = quote(program);
  for (const auto& a : args) line += " " + quote(a);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  auto open = [&](const std::string& name, bool write) {
    return ::CreateFileA(name.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE in = open(input, false), o = open(out, true), e = open(err, true);
  int code = -1;
  if (in != INVALID_HANDLE_VALUE && o != INVALID_HANDLE_VALUE && e != INVALID_HANDLE_VALUE) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = o;
    si.hStdError = e;
    PROCESS_INFORMATION pi{};
    if (::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &si, &pi)) {
      ::WaitForSingleObject(pi.hProcess, INFINITE);
      DWORD exitCode = 0;
      if (::GetExitCodeProcess(pi.hProcess, &exitCode)) code = static_cast<int>(exitCode);
      ::CloseHandle(pi.hThread);
      ::CloseHandle(pi.hProcess);
    }
  }
  for (HANDLE h : {in, o, e}) {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  return code;
#else
  auto quote = [](const std::string& s) {
    std::string q = "'";
    for (char c : s) {
      if (c == '\'') {
        q += "'\\''";
      } else {
        q += c;
      }
    }
    return q + "'";
  };
  std::string cmd = "cd " + quote(dir) + " && " + quote(program);
  for (const auto& a : args) cmd += " " + quote(a);
  cmd += " <" + quote(input) + " >" + quote(out) + " 2>" + quote(err);
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
#endif
}

// Port of the private test server, from FB_TEST_PORT.
inline std::string ServerPort() { return detail::RequiredEnv("FB_TEST_PORT"); }

// SYSDBA's password on the private test server, from FB_TEST_PASSWORD.
inline std::string SysdbaPassword() { return detail::RequiredEnv("FB_TEST_PASSWORD"); }

// Database name that reaches `path` through the private test server.
inline std::string RemoteName(const std::string& path) {
  return "localhost/" + ServerPort() + ":" + path;
}

// A fresh, empty folder for this test's files: under RESTAUROL_TEST_DATA (set
// by ctest to <build>/testdata) or the system temp folder, unique per process
// and per call. Open to every user, as the test server may run as another one.
inline std::string NewDataDir(const std::string& tag) {
  namespace fs = std::filesystem;
  static std::atomic<unsigned> counter{0};
  const char* root_env = std::getenv("RESTAUROL_TEST_DATA");
  // Joined with "/": under wine the names reach the Linux client (and the
  // Linux server) through the test bridge, and both want Linux paths.
  const std::string root = (root_env != nullptr && *root_env != '\0')
                               ? std::string(root_env)
                               : fs::temp_directory_path().generic_string() + "/restaurol-testdata";
  const fs::path dir = root + "/" + detail::SafeTag(tag) + "-" + std::to_string(ProcessId()) + "-" +
                       std::to_string(counter.fetch_add(1));
  std::error_code ec;
  fs::remove_all(dir, ec);  // left over from an earlier process with the same pid
  fs::create_directories(dir, ec);
  if (ec) {
    throw std::runtime_error("cannot create test folder " + dir.string() + ": " + ec.message());
  }
  fs::permissions(dir, fs::perms::all, fs::perm_options::replace, ec);
  if (ec) {
    throw std::runtime_error("cannot open up test folder " + dir.string() + ": " + ec.message());
  }
  return dir.string();
}

// `path` as the platform writes it: on Windows a full name with a drive and
// backslashes (under wine "/work/x" becomes "Z:\\work\\x"), elsewhere unchanged.
inline std::string NativePath(const std::string& path) {
#ifdef _WIN32
  char buf[MAX_PATH * 4] = {};
  const DWORD n = ::GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : path;
#else
  return path;
#endif
}

// File name of the Firebird client library to load.
// On Windows that is gds32.dll, which the tests under wine find as the
// test-only bridge to the Linux client.
inline std::string ClientLibrary() {
#ifdef _WIN32
  return "gds32.dll";
#else
  return "libfbclient.so.2";
#endif
}

}  // namespace testenv
