#include "velkira/src/core/result.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/async/task.h"

using platform::Completer;
using platform::Task;

namespace {

Task<int> valueAfter(Task<void> gate, int v) {
  co_await gate;
  co_return v;
}

Task<int> throwsAfter(Task<void> gate) {
  co_await gate;
  throw std::runtime_error("tarde");
}

}  // namespace

TEST(Failure, TextFormAndEquality) {
  EXPECT_EQ(StorageFailure("No se pudo importar la agenda").toString(),
            "StorageFailure(message: No se pudo importar la agenda, code: null)");
  EXPECT_EQ(NetworkFailure("Sin respuesta", "408").toString(), "NetworkFailure(message: Sin respuesta, code: 408)");
  EXPECT_EQ(KeychainFailure("k").toString(), "KeychainFailure(message: k, code: null)");
  EXPECT_EQ(UnknownFailure("u").toString(), "UnknownFailure(message: u, code: null)");

  EXPECT_EQ(StorageFailure("a", "1"), StorageFailure("a", "1"));
  EXPECT_EQ(std::hash<Failure>{}(StorageFailure("a", "1")), std::hash<Failure>{}(StorageFailure("a", "1")));
  EXPECT_NE(StorageFailure("a"), UnknownFailure("a"));  // kinds differ
  EXPECT_NE(StorageFailure("a"), StorageFailure("a", "1"));
  EXPECT_NE(StorageFailure("a", std::nullopt, "x"), StorageFailure("a", std::nullopt, "y"));
}

TEST(Result, EqualityTextFormAndAccessors) {
  EXPECT_EQ(Result<int>::ok(1), Result<int>::ok(1));
  EXPECT_NE(Result<int>::ok(1), Result<int>::ok(2));
  EXPECT_NE(Result<int>::err(StorageFailure("m")), Result<int>::err(UnknownFailure("m")));
  EXPECT_EQ(Result<int>::ok(3).toString(), "Result.ok(3)");
  EXPECT_EQ(Result<std::string>::ok("hola").toString(), "Result.ok(hola)");
  EXPECT_EQ(Result<void>::ok().toString(), "Result.ok(null)");
  EXPECT_EQ(Result<int>::err(NetworkFailure("n", "401")).toString(),
            "Result.err(NetworkFailure(message: n, code: 401))");

  const auto err = Result<int>::err(StorageFailure("m"));
  EXPECT_FALSE(err.valueOrNull().has_value());
  EXPECT_EQ(Result<int>::ok(5).valueOrNull(), 5);

  int successCalls = 0;
  std::string failureSeen;
  err.when([&](int) { ++successCalls; return 0; },
           [&](const Failure& f) { failureSeen = f.message(); return 1; });
  EXPECT_EQ(successCalls, 0);
  EXPECT_EQ(failureSeen, "m");
}

TEST(RunGuarded, TurnsEveryWayABodyEndsIntoAResult) {
  const auto mapToNetwork = [](std::exception_ptr) -> Failure { return NetworkFailure("red", "503"); };

  struct Case {
    const char* name;
    bool withMapper;
    std::function<Task<Result<int>>(Completer<void>&, const FailureMapper&)> run;
    bool deferred;  // finishes only once the gate opens
    std::optional<int> value;
    std::optional<Failure> failure;
  };
  const std::vector<Case> cases = {
      {"returns at once", false,
       [](Completer<void>&, const FailureMapper& m) { return runGuarded([] { return 5; }, m); }, false, 5,
       std::nullopt},
      {"throws at once", false,
       [](Completer<void>&, const FailureMapper& m) {
         return runGuarded([]() -> int { throw std::string("texto lanzado"); }, m);
       },
       false, std::nullopt, UnknownFailure("texto lanzado", std::nullopt, std::string("texto lanzado"))},
      {"returns after an await", false,
       [](Completer<void>& g, const FailureMapper& m) { return runGuarded([&g] { return valueAfter(g.task(), 9); }, m); },
       true, 9, std::nullopt},
      {"throws at once, mapped", true,
       [](Completer<void>&, const FailureMapper& m) {
         return runGuarded([]() -> int { throw std::runtime_error("x"); }, m);
       },
       false, std::nullopt, NetworkFailure("red", "503")},
      {"throws after an await, mapped", true,
       [](Completer<void>& g, const FailureMapper& m) { return runGuarded([&g] { return throwsAfter(g.task()); }, m); },
       true, std::nullopt, NetworkFailure("red", "503")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Completer<void> gate;
    auto task = c.run(gate, c.withMapper ? FailureMapper(mapToNetwork) : FailureMapper());
    EXPECT_EQ(task.isDone(), !c.deferred);
    gate.complete();
    ASSERT_TRUE(task.isDone());
    const Result<int>& r = task.result();
    if (c.value) {
      EXPECT_EQ(r, Result<int>::ok(*c.value));
    } else {
      ASSERT_NE(r.failure(), nullptr);
      EXPECT_EQ(*r.failure(), *c.failure);
    }
  }
}

TEST(RunGuarded, UnmappedExceptionKeepsItsMessageAndCause) {
  auto task = runGuarded([]() -> int { throw std::runtime_error("se rompió"); });
  const auto& r = task.result();
  ASSERT_NE(r.failure(), nullptr);
  EXPECT_EQ(r.failure()->kind(), FailureKind::unknown);
  EXPECT_EQ(r.failure()->message(), "se rompió");
  EXPECT_FALSE(r.failure()->code().has_value());
  EXPECT_NE(r.failure()->cause().error(), nullptr);
}

TEST(RunGuarded, ThrownKeychainFailurePassesThroughAMapperUnchanged) {
  auto passThrough = [](std::exception_ptr e) -> Failure {
    try {
      std::rethrow_exception(e);
    } catch (const Failure& f) {
      return f;
    } catch (...) {
      return UnknownFailure("otra");
    }
  };
  auto task = runGuarded([]() -> void { throw KeychainFailure("El llavero no guardó"); }, passThrough);
  EXPECT_EQ(*task.result().failure(), KeychainFailure("El llavero no guardó"));
}

TEST(RunGuarded, AnExceptionFromOnErrorFailsTheGuardedCall) {
  auto task = runGuarded([]() -> int { throw std::runtime_error("x"); },
                         [](std::exception_ptr) -> Failure { throw std::logic_error("mapeo roto"); });
  ASSERT_TRUE(task.isFailed());
  EXPECT_THROW(task.result(), std::logic_error);
}
