// The bindings table against small stand-in libraries (tests/tavrin_linphone/stubs):
// which library each function comes from, what a missing one gives, and the
// helpers for the library's strings and lists.
#include "tavrin_linphone/src/bindings.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tavrin_linphone/src/bctbx_list.h"
#include "tavrin_linphone/src/c_string.h"
#include "tavrin_linphone/src/missing_function_error.h"
#include "tests/support/test_paths.h"
#include "tests/tavrin_linphone/scoped_env.h"

using namespace tavrin;

namespace {

std::string stubDir(const char* variant) {
  return testing_support::binaryDir() + "/" TAVRIN_LINPHONE_STUBS_REL "/" + variant;
}

struct Opened {
  LibraryHandle linphone = nullptr;
  LibraryHandle bctoolbox = nullptr;
};

Opened openStub(const char* variant) {
  ScopedEnv env(kLinphoneEnvVar, stubDir(variant));
  Opened o;
  o.linphone = loadLinphone();
  o.bctoolbox = loadBctoolbox();
  return o;
}

void* symbol(LibraryHandle library, const char* name) {
  return library ? dlsym(library, name) : nullptr;
}

}  // namespace

TEST(Bindings, WithoutABctoolboxFileItsFunctionsComeFromLiblinphone) {
  const Opened o = openStub("full");
  ASSERT_EQ(o.bctoolbox, nullptr);
  const LinphoneBindings lp(o.linphone, o.bctoolbox);
  EXPECT_EQ(reinterpret_cast<void*>(lp.bctbx_free), symbol(o.linphone, "bctbx_free"));
  EXPECT_EQ(reinterpret_cast<void*>(lp.bctbx_list_free_with_data),
            symbol(o.linphone, "bctbx_list_free_with_data"));
  EXPECT_EQ(reinterpret_cast<void*>(lp.bctbx_remove_log_handler),
            symbol(o.linphone, "bctbx_remove_log_handler"));
  EXPECT_EQ(reinterpret_cast<void*>(lp.linphone_core_iterate),
            symbol(o.linphone, "linphone_core_iterate"));
  EXPECT_EQ(reinterpret_cast<void*>(lp.linphone_audio_device_unref),
            symbol(o.linphone, "linphone_audio_device_unref"));
  // A library that has the newer functions gets them bound.
  EXPECT_NE(lp.linphone_call_params_set_account, nullptr);
  EXPECT_NE(lp.linphone_call_get_request_address, nullptr);
  EXPECT_NE(lp.linphone_core_enable_call_tone_indications, nullptr);
}

TEST(Bindings, ABctoolboxFileIsPreferredForItsFunctions) {
  const Opened o = openStub("split");
  ASSERT_NE(o.bctoolbox, nullptr);
  const LinphoneBindings lp(o.linphone, o.bctoolbox);
  EXPECT_EQ(reinterpret_cast<void*>(lp.bctbx_free), symbol(o.bctoolbox, "bctbx_free"));
  EXPECT_EQ(reinterpret_cast<void*>(lp.bctbx_list_free_with_data),
            symbol(o.bctoolbox, "bctbx_list_free_with_data"));
  EXPECT_EQ(reinterpret_cast<void*>(lp.bctbx_get_log_handlers),
            symbol(o.bctoolbox, "bctbx_get_log_handlers"));
  EXPECT_EQ(reinterpret_cast<void*>(lp.bctbx_log_handler_get_user_data),
            symbol(o.bctoolbox, "bctbx_log_handler_get_user_data"));
  EXPECT_EQ(reinterpret_cast<void*>(lp.bctbx_remove_log_handler),
            symbol(o.bctoolbox, "bctbx_remove_log_handler"));
  EXPECT_EQ(reinterpret_cast<void*>(lp.bctbx_logv_out), symbol(o.bctoolbox, "bctbx_logv_out"));
  // The optional functions are simply absent, as on liblinphone 5.1.
  EXPECT_EQ(lp.linphone_call_params_set_account, nullptr);
  EXPECT_EQ(lp.linphone_call_params_get_account, nullptr);
  EXPECT_EQ(lp.linphone_call_get_request_address, nullptr);
  EXPECT_EQ(lp.linphone_call_params_set_input_audio_device, nullptr);
  EXPECT_EQ(lp.linphone_call_params_set_output_audio_device, nullptr);
  EXPECT_EQ(lp.linphone_core_enable_call_tone_indications, nullptr);
  // So are the library's internals, which no stand-in has.
  EXPECT_EQ(lp.linphone_proxy_config_get_op, nullptr);
  EXPECT_EQ(lp.sal_op_set_contact_address, nullptr);
}

TEST(Bindings, TheLibrarysInternalsAreBoundOnlyOnTheBuildTheyWereProvenOn) {
  // Every stand-in here exports the internals under the library's symbols; only
  // the version it reports differs.
  struct Case {
    const char* variant;
    bool bound;
  } cases[] = {
      {"internals_proven", true},       // "5.1.65", Debian 12's liblinphone10
      {"internals_5_1_64", false},      // the same series, another build
      {"internals_5_3_0", false},       // a newer library, its newer functions too
      {"internals_no_version", false},  // a version function that gives nothing
  };
  for (const auto& c : cases) {
    const Opened o = openStub(c.variant);
    ASSERT_NE(symbol(o.linphone, "_ZN15LinphonePrivate5SalOp17setContactAddressEPK10SalAddress"),
              nullptr)
        << c.variant;
    const LinphoneBindings lp(o.linphone, o.bctoolbox);
    const struct {
      void* bound;
      const char* symbol;
    } internals[] = {
        {reinterpret_cast<void*>(lp.linphone_proxy_config_get_op), "linphone_proxy_config_get_op"},
        {reinterpret_cast<void*>(lp.sal_address_new), "sal_address_new"},
        {reinterpret_cast<void*>(lp.sal_address_unref), "sal_address_unref"},
        {reinterpret_cast<void*>(lp.sal_op_set_contact_address),
         "_ZN15LinphonePrivate5SalOp17setContactAddressEPK10SalAddress"},
    };
    for (const auto& internal : internals) {
      EXPECT_EQ(internal.bound, c.bound ? symbol(o.linphone, internal.symbol) : nullptr)
          << c.variant << ": " << internal.symbol;
    }
    // The rest of the table does not depend on the version.
    EXPECT_EQ(reinterpret_cast<void*>(lp.linphone_core_iterate),
              symbol(o.linphone, "linphone_core_iterate"))
        << c.variant;
  }
  EXPECT_TRUE(internalsProvenOn("5.1.65"));
  for (const char* other : {"5.1.65.1", "5.1.6", " 5.1.65", "5.1.65-rc", ""}) {
    EXPECT_FALSE(internalsProvenOn(std::string(other))) << other;
  }
  EXPECT_FALSE(internalsProvenOn(std::nullopt));
}

TEST(Bindings, AMissingRequiredFunctionFailsNamingIt) {
  struct Case {
    const char* variant;
    const char* function;
    const char* library;
  } cases[] = {
      {"no_version", "linphone_core_get_version", "liblinphone"},   // the first looked up
      {"no_player_pause", "linphone_player_pause", "liblinphone"},  // looked up, never called
      {"no_payload_unref", "linphone_payload_type_unref",
       "liblinphone"},                                             // only a release function
      {"no_play_dtmf", "linphone_core_play_dtmf", "liblinphone"},  // the last looked up
      {"no_bctbx", "bctbx_list_free_with_data", "liblinphone"},    // nowhere to find bctoolbox's
      // Needed by the program beyond the library's call interface (the silent output).
      {"no_snd_filter", "ms_factory_create_filter", "liblinphone"},
      // Never called, and under neither its name nor the older one 5.1 exports.
      {"no_tone_getter", "linphone_core_call_tone_indications_enabled", "liblinphone"},
  };
  for (const auto& c : cases) {
    const Opened o = openStub(c.variant);
    try {
      LinphoneBindings lp(o.linphone, o.bctoolbox);
      ADD_FAILURE() << c.variant << ": the table was built";
    } catch (const MissingFunctionError& e) {
      EXPECT_EQ(e.function(), c.function) << c.variant;
      EXPECT_EQ(e.library(), c.library) << c.variant;
      EXPECT_EQ(std::string(e.what()),
                std::string(c.library) + " no tiene la función " + c.function);
      // An argument error, not one of the engine's SipExceptions.
      EXPECT_NE(dynamic_cast<const std::invalid_argument*>(&e), nullptr);
    }
  }
}

TEST(Bindings, TheToneIndicationsGetterMayGoByEitherName) {
  // "split" has only the older name, as liblinphone 5.1; the other only the newer.
  for (const char* variant : {"split", "newer_tone_getter"}) {
    const Opened o = openStub(variant);
    EXPECT_NO_THROW(LinphoneBindings(o.linphone, o.bctoolbox)) << variant;
  }
}

TEST(CString, ReadsUtf8StrictlyAndFallsBackToLatin1) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"100", "100"},
      {"", ""},
      {"Jos\xC3\xA9 Mu\xC3\xB1oz", "José Muñoz"},
      {"Jos\xE9 Mu\xF1oz", "José Muñoz"},            // Latin-1 display name
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},              // overlong form: not UTF-8
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // a surrogate: not UTF-8
      {"\xF0\x9F\x93\x9E", "\xF0\x9F\x93\x9E"},      // a four-byte character is fine
      {"caf\xC3", "caf\xC3\x83"},                    // cut in the middle of a character
  };
  for (const auto& c : cases) EXPECT_EQ(readCString(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(readCString(nullptr), std::nullopt);
}

namespace {

struct Node {
  Node* next;
  Node* prev;
  void* data;
};

bctbx_list_t* makeList(std::initializer_list<void*> items) {
  Node* head = nullptr;
  Node* tail = nullptr;
  for (void* item : items) {
    auto* n = static_cast<Node*>(std::malloc(sizeof(Node)));
    *n = Node{nullptr, tail, item};
    (tail ? tail->next : head) = n;
    tail = n;
  }
  return reinterpret_cast<bctbx_list_t*>(head);
}

class BctbxListTest : public ::testing::Test {
 protected:
  Opened o = openStub("full");
  LinphoneBindings lp{o.linphone, o.bctoolbox};
  int& listsFreed = *static_cast<int*>(symbol(o.linphone, "tavrin_stub_lists_freed"));
  int& elementsFreed = *static_cast<int*>(symbol(o.linphone, "tavrin_stub_elements_freed"));
  void* lastRelease() const {
    return *static_cast<void**>(symbol(o.linphone, "tavrin_stub_last_release"));
  }
};

}  // namespace

TEST_F(BctbxListTest, WalksInOrderAndReleasesOnceWithTheElementsFunction) {
  int a = 1, b = 2, c = 3;
  const int before = listsFreed;
  {
    BctbxList list(lp, makeList({&a, &b, &c}), lp.linphone_audio_device_unref);
    const auto items = list.items<int>();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(*items[0] + *items[1] * 10 + *items[2] * 100, 321);
    EXPECT_EQ(listsFreed, before);
  }
  EXPECT_EQ(listsFreed, before + 1);
  EXPECT_EQ(lastRelease(), reinterpret_cast<void*>(lp.linphone_audio_device_unref));
}

TEST_F(BctbxListTest, AFailureWhileWorkingStillReleasesAndAnEmptyListIsLeftAlone) {
  int a = 1;
  const int lists = listsFreed;
  const int elements = elementsFreed;
  EXPECT_THROW(
      {
        BctbxList list(lp, makeList({&a, &a}), lp.linphone_payload_type_unref);
        for (int* item : list.items<int>()) {
          if (*item == 1) throw std::runtime_error("work failed");
        }
      },
      std::runtime_error);
  EXPECT_EQ(listsFreed, lists + 1);
  EXPECT_EQ(elementsFreed, elements + 2);

  {
    BctbxList empty(lp, nullptr, lp.linphone_payload_type_unref);
    EXPECT_TRUE(empty.items().empty());
  }
  EXPECT_EQ(listsFreed, lists + 1);
}

TEST_F(BctbxListTest, TakenStringsAreReadAndFreed) {
  char* latin1 = static_cast<char*>(std::malloc(8));
  std::memcpy(latin1, "Jos\xE9", 5);
  EXPECT_EQ(lp.takeString(latin1), "José");  // freed by the stub's bctbx_free
  EXPECT_EQ(lp.takeString(nullptr), std::nullopt);
}
