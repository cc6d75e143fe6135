#include "velkira/src/ui/widgets/velkira_toast_type.h"

VelkiraIcon iconOf(ToastType type) {
  switch (type) {
    case ToastType::info:
      return VelkiraIcons::infoOutlined;
    case ToastType::success:
      return VelkiraIcons::checkCircleOutlined;
    case ToastType::warning:
      return VelkiraIcons::warningAmberRounded;
    case ToastType::error:
      return VelkiraIcons::errorOutlined;
  }
  return VelkiraIcons::infoOutlined;
}

const char* cssClassOf(ToastType type) {
  switch (type) {
    case ToastType::info:
      return "";
    case ToastType::success:
      return "success";
    case ToastType::warning:
      return "warning";
    case ToastType::error:
      return "error";
  }
  return "";
}
