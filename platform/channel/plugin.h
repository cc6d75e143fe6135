#pragma once
// A native plug-in: an object that answers one or more channels for the
// application library. The registry keeps it alive as long as the view lives.
namespace platform {

class Plugin {
 public:
  virtual ~Plugin() = default;
};

}  // namespace platform
