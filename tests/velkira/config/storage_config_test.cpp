// The storage section: strategies, engines, effective SQLite names, name parsers,
// printed forms and the database-name rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "velkira/src/config/database_name.h"
#include "velkira/src/config/velkira_storage_config.h"

namespace {

using S = StorageStrategy;

// The text is the storage section itself, so error paths begin at "strategies" or "engines". No
// fallback is passed, and missing keys take the built-in values.
VelkiraStorageConfig parse(const char* text) {
  return VelkiraStorageConfig::fromJson(VelkiraJson::parse(text));
}

// Pins the built-in answer for all six strategies. Changing a default, such as a database name or
// the retention of 30 days, means changing this table.
TEST(StorageConfigTest, NoSectionGivesTheBuiltInStrategies) {
  struct Row {
    S strategy;
    StorageDriverType local;
    RemoteSyncType remote;
    // The name that the strategy itself carries, which is empty for the two that use the in-memory
    // driver.
    std::optional<std::string> databaseName;
    // The name after the SQLite engine's settings are added. It has a value even where
    // databaseName has none: remoteOnly names no database and gets velkira_app.db from the engine.
    std::string effectiveName;
    std::optional<int64_t> syncSeconds;
  };
  // Of these rows only localFirst has a sync interval, and only forSettings has a database apart
  // from velkira_app.db.
  const Row rows[] = {
      {S::localFirst, StorageDriverType::sqlite, RemoteSyncType::supabase, "velkira_app.db",
       "velkira_app.db", 30},
      {S::remoteFirst, StorageDriverType::sqlite, RemoteSyncType::supabase, "velkira_app.db",
       "velkira_app.db", std::nullopt},
      {S::localOnly, StorageDriverType::sqlite, RemoteSyncType::none, "velkira_app.db",
       "velkira_app.db", std::nullopt},
      {S::remoteOnly, StorageDriverType::inMemory, RemoteSyncType::supabase, std::nullopt,
       "velkira_app.db", std::nullopt},
      {S::forSettings, StorageDriverType::sqlite, RemoteSyncType::none, "velkira_settings.db",
       "velkira_settings.db", std::nullopt},
      {S::inMemory, StorageDriverType::inMemory, RemoteSyncType::none, std::nullopt,
       "velkira_app.db", std::nullopt},
  };
  // The compiled fallback (empty map) and a parsed empty section answer alike.
  for (const auto& config : {VelkiraStorageConfig(), parse("{}")}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(nameOf(row.strategy));
      // getStrategy has to supply the built-in strategy when the map has no entry, which is the
      // case for the first of the two configurations.
      auto strategy = config.getStrategy(row.strategy);
      EXPECT_EQ(strategy.localEngine.engine, row.local);
      EXPECT_EQ(strategy.remoteEngine.engine, row.remote);
      EXPECT_EQ(strategy.databaseName(), row.databaseName);
      EXPECT_EQ(strategy.retentionDays, 30);
      // The interval is an optional duration; it is reduced to an optional count so that it can be
      // compared with the plain seconds in the row.
      EXPECT_EQ(strategy.syncInterval ? std::optional<int64_t>(strategy.syncInterval->count())
                                      : std::nullopt,
                row.syncSeconds);
      EXPECT_EQ(config.getEffectiveSqliteConfig(row.strategy).defaultDatabaseName,
                row.effectiveName);
    }
  }
  auto parsed = parse("{}");
  // Parsing fills the map with all six strategies even when the section is empty.
  EXPECT_EQ(parsed.strategies.size(), 6u);
  EXPECT_EQ(parsed.defaultStrategy, S::localFirst);
  EXPECT_EQ(parsed.syncInterval.count(), 30);
}

TEST(StorageConfigTest, StrategyEntries) {
  // A named database for the settings strategy.
  auto named = parse(R"({"strategies": {"forSettings": {"localEngine":
      {"name": "sqlite", "settings": {"databaseName": "other.db"}}}}})");
  // The strategy's database name replaces the engine's, while inMemory and foreignKeys, which the
  // entry does not mention, keep the engine's values.
  auto sqlite = named.getEffectiveSqliteConfig(S::forSettings);
  EXPECT_EQ(sqlite.defaultDatabaseName, "other.db");
  EXPECT_FALSE(sqlite.inMemory);
  EXPECT_TRUE(sqlite.foreignKeys);

  // An entry without a local engine keeps the kind but not the settings.
  auto retention = parse(R"({"strategies": {"forSettings": {"retentionDays": 10}}})");
  auto settings = retention.getStrategy(S::forSettings);
  EXPECT_EQ(settings.retentionDays, 10);
  EXPECT_EQ(settings.localEngine.engine, StorageDriverType::sqlite);
  // The built-in velkira_settings.db is gone, because the entry stands in place of the built-in
  // strategy and is not merged with all of it.
  EXPECT_EQ(settings.databaseName(), std::nullopt);
  // With no name of its own the strategy takes the engine's, so an entry that sets nothing but the
  // retention also moves the settings from velkira_settings.db to velkira_app.db.
  EXPECT_EQ(retention.getEffectiveSqliteConfig(S::forSettings).defaultDatabaseName,
            "velkira_app.db");

  // The map takes value names only; the default strategy takes the other spellings.
  auto underscore = parse(R"({"defaultStrategy": "for_settings",
      "strategies": {"for_settings": {"retentionDays": 1}}})");
  EXPECT_EQ(underscore.defaultStrategy, S::forSettings);
  // The entry under "for_settings" was passed over: its retention of 1 day is not seen and the
  // built-in 30 stays.
  EXPECT_EQ(underscore.getStrategy(S::forSettings).retentionDays, 30);

  // Keys and driver names in capitals.
  auto capitals = parse(R"({"strategies": {"LOCALONLY": {"localDriver": "IN_MEMORY"}}})");
  // Case does not matter in the map keys, though an underscore does, as shown above. Driver names
  // accept both variations.
  EXPECT_EQ(capitals.getStrategy(S::localOnly).localEngine.engine, StorageDriverType::inMemory);

  // "strategy" is the other key of the default strategy; an unknown name keeps the fallback.
  EXPECT_EQ(parse(R"({"strategy": "in_memory"})").defaultStrategy, S::inMemory);
  EXPECT_EQ(parse(R"({"defaultStrategy": "cloud"})").defaultStrategy, S::localFirst);

  // Entries that are not objects, unknown keys and a non-object map are skipped.
  auto skipped = parse(R"({"strategies": {"localOnly": 3, "cloud": {"retentionDays": 1}}})");
  // A skipped entry leaves the built-in strategy whole, with its database name, unlike an object
  // that lacks an engine.
  EXPECT_EQ(skipped.getStrategy(S::localOnly).databaseName(), "velkira_app.db");
  EXPECT_EQ(parse(R"({"strategies": []})").strategies.size(), 6u);
}

TEST(StorageConfigTest, EngineReferences) {
  // An engine may be a plain name or an object with "name" or "type", and it may sit under the
  // Engine or the Driver key. The three strategies mix these forms with values of the wrong type.
  auto config = parse(R"({"strategies": {
      "localFirst": {"localEngine": {"type": "keyValue", "settings": 5}, "remoteEngine": "rabbit_mq"},
      "remoteFirst": {"localEngine": 12, "remoteDriver": {"name": "REST"}},
      "localOnly": {"localEngine": "sqlite", "syncInterval": 7}}})");
  auto first = config.getStrategy(S::localFirst);
  EXPECT_EQ(first.localEngine.engine, StorageDriverType::keyValue);
  // Settings that are not an object are dropped without an error, and the engine's kind is still
  // read.
  EXPECT_TRUE(first.localEngine.settings.empty());
  EXPECT_EQ(first.remoteEngine.engine, RemoteSyncType::rabbitMq);
  auto remote = config.getStrategy(S::remoteFirst);
  EXPECT_EQ(remote.localEngine.engine, StorageDriverType::sqlite);  // a number: the fallback
  // The remote driver is read even though the local engine beside it was unusable; the two are
  // resolved separately.
  EXPECT_EQ(remote.remoteEngine.engine, RemoteSyncType::restApi);
  auto local = config.getStrategy(S::localOnly);
  EXPECT_EQ(local.databaseName(), std::nullopt);  // a plain name carries no settings
  // The built-in localOnly has no interval, so the 7 seconds can come from nowhere but the entry.
  EXPECT_EQ(local.syncInterval->count(), 7);
}

TEST(StorageConfigTest, EffectiveSqliteMergesEngineAndStrategy) {
  // The engine sets two values and the strategy overrides one of them, so the result shows where
  // each came from.
  auto config =
      parse(R"({"engines": {"sqlite": {"defaultDatabaseName": "base.db", "foreignKeys": false}},
      "strategies": {"localOnly": {"localEngine": {"name": "sqlite",
                                                   "settings": {"databaseName": "mine.db"}}}}})");
  auto local = config.getEffectiveSqliteConfig(S::localOnly);
  // The strategy's mine.db wins over the engine's base.db.
  EXPECT_EQ(local.defaultDatabaseName, "mine.db");
  // The strategy says nothing about foreign keys, so the engine's false must survive the merge.
  EXPECT_FALSE(local.foreignKeys);
  // The inMemory strategy has no settings and takes the engine as it stands.
  EXPECT_EQ(config.getEffectiveSqliteConfig(S::inMemory).defaultDatabaseName, "base.db");
  // "databaseName" is read before "defaultDatabaseName".
  auto both =
      parse(R"({"engines": {"sqlite": {"databaseName": "a.db", "defaultDatabaseName": "b.db"}}})");
  EXPECT_EQ(both.engines.sqlite.defaultDatabaseName, "a.db");
}

TEST(StorageConfigTest, Engines) {
  struct Case {
    const char* json;
    int64_t timeoutMs;
  };
  // The timeout is kept in milliseconds, so 5 seconds become 5000. When both keys are present
  // timeoutMs wins, giving 250. A timeoutSeconds that is a text or has a fraction is passed over
  // and the default of 15000 stays, but a text under timeoutMs is an error, as a later test shows.
  // Both "rest" and "restApi" name the section, and a null "engines" counts as absent.
  const Case cases[] = {
      {R"({"engines": {"rest": {"timeoutSeconds": 5}}})", 5000},
      {R"({"engines": {"rest": {"timeoutSeconds": "5"}}})", 15000},
      {R"({"engines": {"rest": {"timeoutSeconds": 2.5}}})", 15000},
      {R"({"engines": {"restApi": {"timeoutMs": 250, "timeoutSeconds": 5}}})", 250},
      {R"({"engines": {"restApi": {"timeoutMs": 1000.0}}})", 1000},
      {R"({"engines": null})", 15000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(parse(c.json).engines.restApi.timeout.count(), c.timeoutMs);
  }

  // The key "rabbitmq" is in lower case here, while the error paths below use "rabbitMq"; both
  // reach the same engine.
  auto config = parse(R"({"engines": {
      "rabbitmq": {"host": "amqp://broker", "port": 5673, "password": "p"},
      "restApi": {"baseUrl": "https://x", "headers": {"A": "1", "B": "2"}},
      "supabase": {"url": "https://s"}}})");
  EXPECT_EQ(config.engines.rabbitMq.host, "amqp://broker");
  EXPECT_EQ(config.engines.rabbitMq.port, 5673);
  // The document gives no username, so the default stays next to the values that were set.
  EXPECT_EQ(config.engines.rabbitMq.username, "guest");
  EXPECT_EQ(config.engines.restApi.headers.size(), 2u);
  // Headers are a sequence of pairs in the order of the document, so they are looked up by
  // position here and not by name.
  EXPECT_EQ(config.engines.restApi.headers[1].first, "B");
  EXPECT_EQ(config.engines.supabase.url, "https://s");
  EXPECT_EQ(config.engines.supabase.anonKey, "");
}

// These keys raise on a wrong type instead of keeping a default. The rows reach from the top level
// down to a single header.
TEST(StorageConfigTest, WrongTypesAreTypeErrorsNamingTheKey) {
  struct Case {
    const char* json;
    const char* path;
  };
  // Paths follow the document's spelling, so an error under "rest" is reported as engines.rest
  // although the field is restApi. A header is named by its own key, as in engines.rest.headers.A.
  const Case cases[] = {
      {R"({"strategies": {"forSettings": {"retentionDays": "10"}}})",
       "strategies.forSettings.retentionDays"},
      {R"({"strategies": {"localOnly": {"retentionDays": 2.5}}})",
       "strategies.localOnly.retentionDays"},
      {R"({"syncIntervalSeconds": "30"})", "syncIntervalSeconds"},
      {R"({"engines": {"rest": {"timeoutMs": "5"}}})", "engines.rest.timeoutMs"},
      {R"({"engines": {"rest": {"headers": {"A": 1}}}})", "engines.rest.headers.A"},
      {R"({"engines": {"sqlite": {"foreignKeys": "yes"}}})", "engines.sqlite.foreignKeys"},
      {R"({"engines": {"rabbitMq": {"port": "5672"}}})", "engines.rabbitMq.port"},
      {R"({"engines": {"supabase": 3}})", "engines.supabase"},
      {R"({"engines": 3})", "engines"},
      {R"({"supabaseUrl": 3})", "supabaseUrl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      parse(c.json);
      // The checks are in the catch block, so a document that raises nothing has to be recorded as
      // a failure here.
      ADD_FAILURE() << "no error";
    } catch (const VelkiraConfigError& e) {
      EXPECT_EQ(e.kind(), VelkiraConfigError::Kind::type);
      EXPECT_EQ(e.path(), c.path);
    }
  }
}

// The rule is tested directly through isValidDatabaseName and again through each setting that can
// carry a name, so that no route into the configuration skips it.
TEST(StorageConfigTest, ConfiguredDatabaseNamesFollowTheNameRule) {
  // Among the refused are paths, a second dot, a hyphen, SQLite's own name for a database in
  // memory, and a dot with nothing before or after it.
  const char* refused[] = {"../x", "a/b", "/etc/passwd", "a.b.c", "my-db", ":memory:", ".db", "x."};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(isValidDatabaseName(name));
    // The nested braces build JSON objects, a pair of key and value at each level. The engine can
    // take the name from either of two keys, so three documents are needed for one name.
    VelkiraJson inStrategy = {
        {"strategies",
         {{"localOnly",
           {{"localEngine", {{"name", "sqlite"}, {"settings", {{"databaseName", name}}}}}}}}}};
    VelkiraJson inEngine = {{"engines", {{"sqlite", {{"databaseName", name}}}}}};
    VelkiraJson inDefault = {{"engines", {{"sqlite", {{"defaultDatabaseName", name}}}}}};
    for (const auto& doc : {inStrategy, inEngine, inDefault}) {
      try {
        VelkiraStorageConfig::fromJson(doc);
        ADD_FAILURE() << "accepted " << doc.dump();
      } catch (const VelkiraConfigError& e) {
        // A bad name is a text, so the type is right and the kind is value, not type.
        EXPECT_EQ(e.kind(), VelkiraConfigError::Kind::value);
        // This message does repeat the value, unlike the type errors in the last test, so that the
        // user can see which name was refused.
        EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
      }
    }
  }
  // The accepted names have letters, digits and underscores, with or without one extension.
  for (const char* name : {"tavrin_app.db", "my.db", "x", "A_1"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(isValidDatabaseName(name));
    VelkiraJson doc = {
        {"strategies",
         {{"localOnly",
           {{"localEngine", {{"name", "sqlite"}, {"settings", {{"databaseName", name}}}}}}}}}};
    // An accepted name must come through unchanged, capitals included.
    EXPECT_EQ(VelkiraStorageConfig::fromJson(doc)
                  .getEffectiveSqliteConfig(S::localOnly)
                  .defaultDatabaseName,
              name);
  }
  // A name that is not a text is refused as well, with the path of the setting.
  try {
    parse(
        R"({"strategies": {"forSettings": {"localDriver": {"name": "sqlite", "settings": {"databaseName": 5}}}}})");
    ADD_FAILURE() << "accepted a number";
  } catch (const VelkiraConfigError& e) {
    // The path goes through "localDriver", the key used in this document, and ends at the setting
    // itself.
    EXPECT_EQ(e.path(), "strategies.forSettings.localDriver.settings.databaseName");
  }
  // A record built in code with a bad name is refused when the name is asked for.
  VelkiraStorageConfig built;
  StrategyConfig bad = StrategyConfig::builtInDefault(S::localOnly);
  // Writing to the settings directly goes around fromJson and its check, which is why the
  // effective name has to be checked a second time.
  bad.localEngine.settings["databaseName"] = "../../x";
  built.strategies[S::localOnly] = bad;
  EXPECT_THROW(built.getEffectiveSqliteConfig(S::localOnly), VelkiraConfigError);
}

TEST(StorageConfigTest, NameParsers) {
  struct StrategyCase {
    // The value is JSON, not a string, so that a row can also hold a number or null.
    VelkiraJson value;
    S expected;
  };
  // Case and underscores are ignored, and "settings" is a short form of forSettings. An unknown
  // name, a number and null give the fallback, which the loop sets to remoteOnly.
  const StrategyCase strategies[] = {
      {"LocalFirst", S::localFirst},
      {"remote_first", S::remoteFirst},
      {"localonly", S::localOnly},
      {"REMOTE_ONLY", S::remoteOnly},
      {"settings", S::forSettings},
      {"For_Settings", S::forSettings},
      {"in_memory", S::inMemory},
      {"cloud", S::remoteOnly},
      {7, S::remoteOnly},
      {nullptr, S::remoteOnly},
  };
  for (const auto& c : strategies) {
    EXPECT_EQ(VelkiraStorageConfig::parseStrategy(c.value, S::remoteOnly), c.expected) << c.value;
  }
  using D = StorageDriverType;
  // The fallback differs from the expected result, so a match cannot be mistaken for the fallback.
  // The "mysql" line is the reverse: the name is unknown and hive must come back.
  EXPECT_EQ(VelkiraStorageConfig::parseDriver("Key_Value", D::isar), D::keyValue);
  EXPECT_EQ(VelkiraStorageConfig::parseDriver("postgres", D::isar), D::postgres);
  EXPECT_EQ(VelkiraStorageConfig::parseDriver("mysql", D::hive), D::hive);
  using R = RemoteSyncType;
  EXPECT_EQ(VelkiraStorageConfig::parseRemote("restapi", R::none), R::restApi);
  EXPECT_EQ(VelkiraStorageConfig::parseRemote("rest", R::none), R::restApi);
  EXPECT_EQ(VelkiraStorageConfig::parseRemote("Rabbit_MQ", R::none), R::rabbitMq);
  // A boolean is no name, so the fallback returns without an error.
  EXPECT_EQ(VelkiraStorageConfig::parseRemote(true, R::custom), R::custom);
}

TEST(StorageConfigTest, Writers) {
  // An engine with settings is written as an object, one without as a plain name. A remote engine
  // of none and a missing interval are left out entirely.
  EXPECT_EQ(
      StrategyConfig::builtInDefault(S::localOnly).toJson().dump(),
      R"({"localEngine":{"name":"sqlite","settings":{"databaseName":"velkira_app.db"}},"retentionDays":30})");
  EXPECT_EQ(StrategyConfig::builtInDefault(S::inMemory).toJson().dump(),
            R"({"localEngine":"inMemory","retentionDays":30})");
  // The remote engine has no settings and is a plain name beside the local object, so one strategy
  // can mix both forms.
  EXPECT_EQ(StrategyConfig::builtInDefault(S::localFirst).toJson().dump(),
            R"({"localEngine":{"name":"sqlite","settings":{"databaseName":"velkira_app.db"}},)"
            R"("remoteEngine":"supabase","retentionDays":30,"syncIntervalSeconds":30})");

  auto config = parse(R"({"defaultStrategy": "localOnly", "supabaseUrl": "https://s",
      "engines": {"rest": {"timeoutSeconds": 2}}})");
  auto written = config.toJson();
  std::string keys;
  // A space follows every key, the last one too, which is why the expected text ends in a space.
  // Joining them this way checks the order along with the names.
  for (const auto& [key, value] : written.items()) keys += key + " ";
  EXPECT_EQ(keys,
            "defaultStrategy strategies engines supabaseUrl supabaseAnonKey syncIntervalSeconds ");
  // The 2 seconds read from "rest" are written as 2000 under restApi and timeoutMs, the one form
  // the writer uses.
  EXPECT_EQ(written["engines"]["restApi"]["timeoutMs"], 2000);
  // An unset key is written as null, so reading must take null as absent for the round trip below
  // to hold.
  EXPECT_TRUE(written["supabaseAnonKey"].is_null());
  // Reading the written form gives the same document.
  EXPECT_EQ(VelkiraStorageConfig::fromJson(written).toJson(), written);
}

TEST(StorageConfigTest, PrintedFormsHideSecrets) {
  // Every secret here has a distinct value, so a leak would show up in the full texts compared
  // below.
  auto config = parse(R"({"engines": {
      "restApi": {"baseUrl": "https://api", "authToken": "tok-123", "headers": {"X-Key": "hdr-secret"}},
      "supabase": {"url": "https://s", "anonKey": "anon-456"},
      "rabbitMq": {"host": "h", "username": "u", "password": "pw-789"}}})");
  // The headers are left out of the printed form altogether, names and values, since a header may
  // carry a key as well. The token is replaced by a fixed run of asterisks that does not give away
  // its length.
  EXPECT_EQ(config.engines.restApi.toString(),
            "RestApiEngineConfig(baseUrl: https://api, authToken: ******, timeoutMs: 15000)");
  EXPECT_EQ(config.engines.supabase.toString(),
            "SupabaseEngineConfig(url: https://s, anonKey: ******)");
  // Only the password is masked; the username and host are printed. The port and virtual host were
  // not set and show their defaults.
  EXPECT_EQ(
      config.engines.rabbitMq.toString(),
      "RabbitMqEngineConfig(host: h, port: 5672, username: u, password: ******, virtualHost: /)");
  EXPECT_EQ(config.engines.sqlite.toString(),
            "SqliteEngineConfig(defaultDatabaseName: velkira_app.db, inMemory: false, foreignKeys: "
            "true)");
}

TEST(StorageConfigTest, TypeErrorsDoNotShowTheValue) {
  try {
    // The password is a number, so reading it raises a type error at the moment when the secret is
    // at hand.
    parse(R"({"engines": {"rabbitMq": {"password": 123456789}}})");
    ADD_FAILURE() << "no error";
  } catch (const VelkiraConfigError& e) {
    // The message has to help find the mistake by its path without repeating the value, since
    // errors tend to end up in logs.
    EXPECT_EQ(std::string(e.what()).find("123456789"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("engines.rabbitMq.password"), std::string::npos);
  }
}

}  // namespace
