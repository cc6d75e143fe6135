// What the feature-code picker lists and returns, on the built-in codes and a
// central's changes: the kind, the search, the hidden codes, the argument.
#include "src/features/feature_codes/presentation/feature_code_picker_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin {
namespace {

std::vector<std::string> labels(const FeatureCodeGroups& groups) {
  std::vector<std::string> out;
  for (const auto& [group, codes] : groups) {
    for (const FeatureCode& c : codes) out.push_back(c.label);
  }
  return out;
}

const FeatureCode& builtIn(const std::string& id) {
  for (const FeatureCode& c : builtInFeatureCodes()) {
    if (c.id == id) return c;
  }
  throw std::runtime_error("no built-in code " + id);
}

TEST(FeatureCodePicker, ListsOnlyTheKindAskedAndSearchesLabelCodeGroupAndDescription) {
  const auto& all = builtInFeatureCodes();
  const FeatureCodeGroups inCall =
      FeatureCodePickerModel::listed(all, std::nullopt, FeatureCodeKind::inCall, "");
  ASSERT_EQ(inCall.size(), 1u);
  EXPECT_EQ(inCall[0].first, "En llamada");
  EXPECT_EQ(inCall[0].second.size(), 2u);

  const auto voicemail =
      labels(FeatureCodePickerModel::listed(all, std::nullopt, FeatureCodeKind::dial, "  BUZÓN "));
  EXPECT_GE(voicemail.size(), 5u);
  EXPECT_NE(std::find(voicemail.begin(), voicemail.end(), "Mi buzón"), voicemail.end());
  EXPECT_TRUE(labels(FeatureCodePickerModel::listed(all, std::nullopt, FeatureCodeKind::dial,
                                                    "nada de esto"))
                  .empty());
  EXPECT_EQ(
      labels(FeatureCodePickerModel::listed(all, std::nullopt, FeatureCodeKind::dial, "*72{")),
      (std::vector<std::string>{"Desviar mis llamadas"}))
      << "the code text as stored is searched";
}

TEST(FeatureCodePicker, AHiddenGeneralCodeIsNotListedForThatCentralOnly) {
  std::vector<FeatureCode> all = builtInFeatureCodes();
  FeatureCode hiding = builtIn("forward_on");
  hiding.centralId = "pbx-1";
  hiding.hidden = true;
  all.push_back(hiding);
  auto forwarding = [&](std::optional<std::string> central) {
    const auto shown =
        labels(FeatureCodePickerModel::listed(all, central, FeatureCodeKind::dial, "desviar mis"));
    return !shown.empty();
  };
  EXPECT_FALSE(forwarding("pbx-1"));
  EXPECT_TRUE(forwarding("pbx-2"));
  EXPECT_TRUE(forwarding(std::nullopt));
}

TEST(FeatureCodePicker, TextsAndTheArgument) {
  EXPECT_EQ(FeatureCodePickerModel::intro("Norte", FeatureCodeKind::dial),
            "Norte · Se marcan como un número");
  EXPECT_EQ(FeatureCodePickerModel::intro(std::nullopt, FeatureCodeKind::inCall),
            "Se mandan como tonos a la llamada en curso");
  EXPECT_EQ(FeatureCodePickerModel::shownCode("*72{}"), "*72…");
  const FeatureCode& forward = builtIn("forward_on");
  EXPECT_EQ(forward.argLabel, "Número o interno de destino");
  EXPECT_EQ(FeatureCodePickerModel::argumentResult(forward, true, " 204 "), "*72204");
  EXPECT_EQ(FeatureCodePickerModel::argumentResult(forward, false, "204"), std::nullopt);
  EXPECT_EQ(FeatureCodePickerModel::argumentResult(forward, true, "  "), std::nullopt);
}

}  // namespace
}  // namespace tavrin
