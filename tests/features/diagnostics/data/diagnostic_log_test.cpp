#include "src/features/diagnostics/data/diagnostic_log.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/async/main_context.h"
#include "platform/core/debug.h"
#include "platform/async/task.h"
#include "src/features/diagnostics/data/diagnostic_hooks.h"

using tavrin::DiagnosticEntry;
using tavrin::DiagnosticLog;

namespace {

std::chrono::system_clock::time_point localTime(int h, int m, int s, int ms) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 15;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(ms);
}

platform::Task<void> failsLater() {
  co_await platform::Task<void>::ready();
  throw std::runtime_error("tarea suelta");
}

}  // namespace

TEST(DiagnosticEntry, PrintsLocalTimeTagAndMessage) {
  struct Case {
    int h, m, s, ms;
    const char* tag;
    const char* message;
    const char* expected;
  } cases[] = {
      {13, 7, 9, 45, "App", "hola", "13:07:09.045 [App] hola"},
      {9, 5, 3, 7, "SIP", "llamada", "09:05:03.007 [SIP] llamada"},
      {0, 0, 0, 0, "Error", "x", "00:00:00.000 [Error] x"},
      {23, 59, 59, 999, "App", "línea 1\nlínea 2", "23:59:59.999 [App] línea 1\nlínea 2"},
  };
  for (const auto& c : cases) {
    DiagnosticEntry e{localTime(c.h, c.m, c.s, c.ms), c.tag, c.message};
    EXPECT_EQ(e.toString(), c.expected);
  }
}

TEST(DiagnosticLog, KeepsTheLast5000Entries) {
  DiagnosticLog log;
  for (int i = 1; i <= 5001; ++i) log.add("App", std::to_string(i));
  auto entries = log.entries();
  ASSERT_EQ(entries.size(), 5000u);
  EXPECT_EQ(entries.front().message, "2");
  EXPECT_EQ(entries.back().message, "5001");
  platform::drainMicrotasks();
}

TEST(DiagnosticLog, ABurstOfAdditionsGivesOneLaterNotification) {
  DiagnosticLog log;
  int notified = 0;
  auto sub = log.addListener([&] { ++notified; });
  log.add("App", "a");
  log.add("SIP", "b");
  log.add("Error", "c");
  EXPECT_EQ(notified, 0) << "never from inside add";
  platform::drainMicrotasks();
  EXPECT_EQ(notified, 1);
  log.add("App", "d");
  platform::drainMicrotasks();
  EXPECT_EQ(notified, 2);
}

TEST(DiagnosticLog, AListenerThatLogsDoesNotReenterItsOwnNotification) {
  DiagnosticLog log;
  int notified = 0;
  auto sub = log.addListener([&] {
    ++notified;
    if (notified == 1) log.add("App", "desde el oyente");
  });
  log.add("App", "x");
  platform::drainMicrotasks();
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(log.size(), 2u);
}

TEST(DiagnosticLog, HandedOutListIsASnapshot) {
  DiagnosticLog log;
  log.add("App", "uno");
  const auto snapshot = log.entries();
  log.add("App", "dos");
  EXPECT_EQ(snapshot.size(), 1u);
  EXPECT_EQ(log.entries().size(), 2u);
  platform::drainMicrotasks();
}

TEST(DiagnosticHooks, DetachedFailureLeavesOneErrorEntryAndDebugLinesGoUnderApp) {
  auto previousDebug = platform::setDebugSink({});
  auto previousError = platform::setUnhandledErrorSink({});
  tavrin::routeOutputToDiagnosticLog();
  auto& log = DiagnosticLog::instance();
  const auto before = log.size();
  platform::detach(failsLater());
  platform::debugPrint("[Tavrin Prueba] línea");
  auto entries = log.entries();
  ASSERT_EQ(entries.size(), before + 2);
  EXPECT_EQ(entries[before].tag, "Error");
  EXPECT_EQ(entries[before].message, "tarea suelta");
  EXPECT_EQ(entries[before + 1].tag, "App");
  EXPECT_EQ(entries[before + 1].message, "[Tavrin Prueba] línea");
  platform::setDebugSink(previousDebug);
  platform::setUnhandledErrorSink(previousError);
  platform::drainMicrotasks();
}

TEST(DiagnosticHooks, DebugLinesGoToTheLogAloneAndUnhandledErrorsStillToStandardError) {
  auto previousDebug = platform::setDebugSink({});
  auto previousError = platform::setUnhandledErrorSink({});
  tavrin::routeOutputToDiagnosticLog();
  auto& log = DiagnosticLog::instance();
  const auto before = log.size();

  testing::internal::CaptureStderr();
  platform::debugPrint("[Toast success] Guardado: Vincha");
  const std::string debugPrinted = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  platform::reportUnhandledError("tarea suelta");
  const std::string errorPrinted = testing::internal::GetCapturedStderr();

  EXPECT_EQ(debugPrinted, "");
  EXPECT_EQ(errorPrinted, "Error: tarea suelta\n");
  const auto entries = log.entries();
  ASSERT_EQ(entries.size(), before + 2);
  EXPECT_EQ(entries[before].tag, "App");
  EXPECT_EQ(entries[before].message, "[Toast success] Guardado: Vincha");
  EXPECT_EQ(entries[before + 1].tag, "Error");
  platform::setDebugSink(previousDebug);
  platform::setUnhandledErrorSink(previousError);
  platform::drainMicrotasks();
}
