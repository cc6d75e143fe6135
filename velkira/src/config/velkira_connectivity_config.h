/*
 * Holds two connectivity switches as a plain value, with a reader that works over a fallback and a
 * writer that turns the value back into JSON.
 */
#pragma once
// The connectivity section, "connectivity". Read by nothing.
#include "velkira/src/config/config_json.h"

struct VelkiraConnectivityConfig {
  // Both switches start off, as they do in the built-in document; change the two places together.
  bool enableBluetoothP2P = false;
  bool enableRealtimeBroadcast = false;

  // Static because it builds a new value; the fallback's fields stand behind the keys of the
  // document.
  static VelkiraConnectivityConfig fromJson(const VelkiraJson& json,
                                            const VelkiraConnectivityConfig& fallback);
  // The keys it writes are the ones fromJson reads.
  VelkiraJson toJson() const;
};
