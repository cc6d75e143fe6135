// The built-in configuration document. Kept as JSON text so that it is exactly the
// file format an asset writes; the fallback constant in velkira_config.cpp backs it.
#include "velkira/src/config/velkira_config_document.h"

namespace {

// The raw string ends at the first )json" sequence, so the text must never contain it, and
// backslashes reach the JSON parser unchanged. The compiler does not check the JSON. Some values
// are written twice and must be edited together: footerText under app and app.branding, brandAsset
// under app.branding and ui.headerBar. defaultThemeId has to name an id in themes. Device matches
// overlap: 6 inches, portrait, shortest side 340 and ratio 1.0 fits both phoneLowResPortrait and
// phoneHighResPortrait, and the limits 7, 10 and 15 each close one range and open the next.
// desktopPortrait has no upper limit, unlike desktopLandscape, which stops at 15.
constexpr const char kDocument[] = R"json(
{
  "app": {
    "name": "Ostrane Velkira",
    "tagline": "Modern Cross-Platform Framework",
    "version": "1.0.0",
    "buildNumber": 1,
    "environment": "production",
    "footerText": "Powered by Ostrane Velkira",
    "velkiraVersion": "0.1.0",
    "branding": {
      "logoAsset": "assets/icons/app_icon.png",
      "logoAssetLight": "assets/icons/app_icon_light.png",
      "logoAssetDark": "assets/icons/app_icon_dark.png",
      "brandAsset": "assets/icons/app_icon_brand.png",
      "footerText": "Powered by Ostrane Velkira"
    }
  },
  "ui": {
    "theme": {
      "defaultBrightness": "system",
      "defaultThemeId": "emerald",
      "availableFonts": [
        "Inter",
        "Roboto",
        "Poppins",
        "Outfit",
        "Montserrat",
        "System"
      ],
      "radiusPresets": [
        0,
        4,
        12,
        18,
        28
      ],
      "allowCustomThemes": true,
      "enableRemoteSync": false,
      "themes": [
        {
          "id": "emerald",
          "name": "Pradera Esmeralda",
          "description": "Verde vibrante con acentos naranja enérgicos",
          "primaryColor": "#28A745",
          "secondaryColor": "#FD7E14",
          "fontFamily": "Inter",
          "borderRadiusValue": 12.0
        },
        {
          "id": "glacier_sky",
          "name": "Cielo Glaciar",
          "description": "Azul celeste cristalino y brisa polar",
          "primaryColor": "#24A1DE",
          "secondaryColor": "#54A9EB",
          "fontFamily": "Inter",
          "borderRadiusValue": 12.0
        },
        {
          "id": "oasis_forest",
          "name": "Bosque Oasis",
          "description": "Verde azulado profundo y destellos menta fresca",
          "primaryColor": "#128C7E",
          "secondaryColor": "#25D366",
          "fontFamily": "Inter",
          "borderRadiusValue": 12.0
        },
        {
          "id": "neon_amethyst",
          "name": "Amatista Neón",
          "description": "Púrpura berenjena profundo con toques cian luminoso",
          "primaryColor": "#4A154B",
          "secondaryColor": "#36C5F0",
          "fontFamily": "Inter",
          "borderRadiusValue": 12.0,
          "darkPrimaryColor": "#611F69"
        },
        {
          "id": "bordeaux_snow",
          "name": "Bordó y Nieve",
          "description": "Bordó berenjena profundo con lienzos blancos y acentos dorado y cian",
          "primaryColor": "#4A154B",
          "secondaryColor": "#ECB22E",
          "fontFamily": "Inter",
          "borderRadiusValue": 12.0,
          "darkPrimaryColor": "#6B1D6F",
          "barBackgroundColor": "#350D36",
          "scaffoldBackgroundColor": "#FFFFFF",
          "surfaceColor": "#FFFFFF",
          "notificationBackground": "#350D36",
          "notificationBadgeColor": "#ECB22E"
        },
        {
          "id": "orko_automation",
          "name": "ORKO Automation",
          "description": "Estilo corporativo tecnológico en tonos pizarra Slate y acentos azul océano ORKO",
          "primaryColor": "#0284C7",
          "secondaryColor": "#2563EB",
          "fontFamily": "Inter",
          "borderRadiusValue": 12.0,
          "darkPrimaryColor": "#38BDF8",
          "darkSecondaryColor": "#60A5FA",
          "barBackgroundColor": "#FFFFFF",
          "scaffoldBackgroundColor": "#F1F5F9",
          "surfaceColor": "#FFFFFF",
          "barForegroundColor": "#0F172A",
          "scaffoldForegroundColor": "#1E293B",
          "notificationBackground": "#0F172A",
          "notificationBadgeColor": "#0284C7",
          "notificationSuccessBackground": "#065F46",
          "notificationErrorBackground": "#881337",
          "dividerColor": "#E2E8F0"
        },
        {
          "id": "indigo_nebula",
          "name": "Nebulosa Índigo",
          "description": "Violeta índigo cósmico y azul nocturno",
          "primaryColor": "#6264A7",
          "secondaryColor": "#7B83EB",
          "fontFamily": "Inter",
          "borderRadiusValue": 12.0
        },
        {
          "id": "royal_sapphire",
          "name": "Zafiro Real",
          "description": "Azul imperial clásico y equilibrado",
          "primaryColor": "#1877F2",
          "secondaryColor": "#4267B2",
          "fontFamily": "Inter",
          "borderRadiusValue": 12.0
        },
        {
          "id": "sunset_coral",
          "name": "Crepúsculo Coral",
          "description": "Magenta encendido con destellos de coral y ámbar",
          "primaryColor": "#E1306C",
          "secondaryColor": "#F77737",
          "fontFamily": "Inter",
          "borderRadiusValue": 12.0
        },
        {
          "id": "midnight",
          "name": "Medianoche OLED",
          "description": "Negro absoluto y azul eléctrico de alto impacto",
          "primaryColor": "#1E88E5",
          "secondaryColor": "#7C4DFF",
          "fontFamily": "Inter",
          "borderRadiusValue": 12.0,
          "darkPrimaryColor": "#2979FF"
        }
      ]
    },
    "headerBar": {
      "showIcon": true,
      "showAppName": true,
      "showBrand": false,
      "showProfile": true,
      "brandAsset": "assets/icons/app_icon_brand.png",
      "defaultHeight": 56,
      "avatarShape": "m3",
      "useMoreVertOnTouch": false,
      "hideMenuButtonOnLargeDesktop": false
    },
    "footerBar": {
      "defaultHeight": 80,
      "centerItems": false
    },
    "sideActionBar": {
      "defaultPosition": "right",
      "defaultAlignment": "center",
      "defaultWidth": 64,
      "isCompact": true,
      "preferDocked": false,
      "showBorder": true,
      "collapsible": {
        "handleHeight": 52,
        "handleOpacity": 0.6,
        "bottomOffsetPercentage": 0.65,
        "position": "right"
      }
    },
    "workspace": {
      "allowPinning": true,
      "resizeHandleWidth": 4,
      "minPaneWidth": 280,
      "defaultSplitRatio": 0.5,
      "paneGap": 0
    },
    "sideSheet": {
      "defaultWidthRatio": 0.85,
      "barrierOpacity": 0.31,
      "showDragHandle": true
    },
    "splashScreen": {
      "showProgressBar": true,
      "showVersion": true,
      "fadeDurationMs": 800
    },
    "profileScreen": {
      "avatarShape": "m3",
      "allowCreateProfile": true,
      "allowEditName": true,
      "allowAvatarChange": true,
      "allowPhotoSelection": true,
      "allowCameraCapture": true,
      "allowGalleryPicker": true,
      "showThemeSelector": true,
      "showLanguageSelector": true,
      "showOrientationSelector": true,
      "showDeviceProfileSelector": false,
      "allowSignOut": true,
      "allowUserModes": true,
      "allowFreeUser": true,
      "defaultAvatarEmojis": [
        "👤",
        "🎮",
        "🃏",
        "🎾",
        "🏆",
        "🎲",
        "🎯",
        "🔥",
        "⭐",
        "🚀",
        "⚽",
        "🏀",
        "🕶️",
        "⚡",
        "👑",
        "🐱",
        "🐶",
        "🦊",
        "🦁",
        "🐼",
        "🤖"
      ],
      "defaultAvatarPhotos": [
        "https://i.pravatar.cc/300?img=11",
        "https://i.pravatar.cc/300?img=12",
        "https://i.pravatar.cc/300?img=32",
        "https://i.pravatar.cc/300?img=45",
        "https://i.pravatar.cc/300?img=59",
        "https://i.pravatar.cc/300?img=68"
      ]
    },
    "notifications": {
      "defaultDurationMs": 3500,
      "position": "bottomCenter"
    }
  },
  "devices": [
    {
      "name": "phoneLowResPortrait",
      "label": "Celular Baja Res. (Vertical)",
      "enabled": true,
      "match": {
        "maxInches": 7,
        "maxShortestSide": 360,
        "maxDpr": 1.25,
        "orientation": "portrait"
      },
      "tokens": {
        "spacingFactor": 0.85,
        "fontScale": 0.9,
        "iconScale": 0.85,
        "buttonHeight": 42,
        "recommendedGridColumns": 1
      },
      "overrides": {
        "ui": {
          "headerBar": {
            "compact": true,
            "maxVisibleActions": 2
          },
          "footerBar": {
            "maxVisibleItems": 3,
            "centerItems": false
          },
          "sideActionBar": {
            "defaultWidth": 48,
            "defaultPosition": "right",
            "preferDocked": false
          },
          "workspace": {
            "allowPinning": false
          }
        },
        "display": {
          "allowUserOrientationChange": false
        }
      }
    },
    {
      "name": "phoneLowResLandscape",
      "label": "Celular Baja Res. (Horizontal)",
      "enabled": true,
      "match": {
        "maxInches": 7,
        "maxShortestSide": 360,
        "maxDpr": 1.25,
        "orientation": "landscape"
      },
      "tokens": {
        "spacingFactor": 0.8,
        "fontScale": 0.85,
        "iconScale": 0.85,
        "buttonHeight": 38,
        "recommendedGridColumns": 2
      },
      "overrides": {
        "ui": {
          "headerBar": {
            "compact": true,
            "maxVisibleActions": 2
          },
          "footerBar": {
            "maxVisibleItems": 3,
            "centerItems": false
          },
          "sideActionBar": {
            "defaultWidth": 48,
            "defaultPosition": "right",
            "preferDocked": false
          },
          "workspace": {
            "allowPinning": false
          }
        },
        "display": {
          "allowUserOrientationChange": false
        }
      }
    },
    {
      "name": "tabletPortrait",
      "label": "Tablet (Vertical)",
      "enabled": true,
      "match": {
        "minInches": 7,
        "maxInches": 10,
        "orientation": "portrait"
      },
      "tokens": {
        "spacingFactor": 1.1,
        "fontScale": 1.05,
        "iconScale": 1.1,
        "buttonHeight": 52,
        "recommendedGridColumns": 2
      },
      "overrides": {
        "ui": {
          "headerBar": {
            "compact": false,
            "maxVisibleActions": null
          },
          "footerBar": {
            "maxVisibleItems": 5,
            "centerItems": false
          },
          "sideActionBar": {
            "defaultWidth": 64,
            "defaultPosition": "right",
            "preferDocked": false
          },
          "workspace": {
            "allowPinning": false
          }
        },
        "display": {
          "allowUserOrientationChange": true
        }
      }
    },
    {
      "name": "tabletLandscape",
      "label": "Tablet (Horizontal)",
      "enabled": true,
      "match": {
        "minInches": 7,
        "maxInches": 10,
        "orientation": "landscape"
      },
      "tokens": {
        "spacingFactor": 1.15,
        "fontScale": 1.1,
        "iconScale": 1.15,
        "buttonHeight": 56,
        "recommendedGridColumns": 3
      },
      "overrides": {
        "ui": {
          "headerBar": {
            "compact": false,
            "maxVisibleActions": null
          },
          "footerBar": {
            "maxVisibleItems": null,
            "centerItems": true
          },
          "sideActionBar": {
            "defaultWidth": 72,
            "defaultPosition": "right",
            "preferDocked": true
          },
          "workspace": {
            "allowPinning": true
          }
        },
        "display": {
          "allowUserOrientationChange": true
        }
      }
    },
    {
      "name": "desktopPortrait",
      "label": "Escritorio (Vertical)",
      "enabled": true,
      "match": {
        "minInches": 10,
        "orientation": "portrait"
      },
      "tokens": {
        "spacingFactor": 1.15,
        "fontScale": 1.1,
        "iconScale": 1.15,
        "buttonHeight": 52,
        "recommendedGridColumns": 2
      },
      "overrides": {
        "ui": {
          "headerBar": {
            "compact": false,
            "maxVisibleActions": null
          },
          "footerBar": {
            "maxVisibleItems": null,
            "centerItems": true
          },
          "sideActionBar": {
            "defaultWidth": 72,
            "defaultPosition": "right",
            "preferDocked": false
          },
          "workspace": {
            "allowPinning": true
          }
        },
        "display": {
          "allowUserOrientationChange": true
        }
      }
    },
    {
      "name": "desktopLandscape",
      "label": "Escritorio (Horizontal)",
      "enabled": true,
      "match": {
        "minInches": 10,
        "maxInches": 15,
        "orientation": "landscape"
      },
      "tokens": {
        "spacingFactor": 1.25,
        "fontScale": 1.15,
        "iconScale": 1.2,
        "buttonHeight": 56,
        "recommendedGridColumns": 4
      },
      "overrides": {
        "ui": {
          "headerBar": {
            "compact": false,
            "maxVisibleActions": null
          },
          "footerBar": {
            "maxVisibleItems": null,
            "centerItems": true
          },
          "sideActionBar": {
            "defaultWidth": 80,
            "defaultPosition": "right",
            "preferDocked": true
          },
          "workspace": {
            "allowPinning": true
          }
        },
        "display": {
          "allowUserOrientationChange": true
        }
      }
    },
    {
      "name": "largeDesktopLandscape",
      "label": "Monitor Grande (Horizontal)",
      "enabled": true,
      "match": {
        "minInches": 15,
        "orientation": "landscape"
      },
      "tokens": {
        "spacingFactor": 1.35,
        "fontScale": 1.2,
        "iconScale": 1.25,
        "buttonHeight": 58,
        "recommendedGridColumns": 5
      },
      "overrides": {
        "ui": {
          "headerBar": {
            "compact": false,
            "maxVisibleActions": null
          },
          "footerBar": {
            "maxVisibleItems": null,
            "centerItems": true,
            "defaultHeight": 60
          },
          "sideActionBar": {
            "defaultWidth": 88,
            "defaultPosition": "right",
            "preferDocked": true
          },
          "workspace": {
            "allowPinning": true,
            "paneGap": 12
          }
        },
        "display": {
          "allowUserOrientationChange": true
        }
      }
    },
    {
      "name": "phoneHighResPortrait",
      "label": "Celular Alta Res. (Vertical)",
      "enabled": true,
      "match": {
        "maxInches": 7,
        "orientation": "portrait"
      },
      "tokens": {
        "spacingFactor": 1.0,
        "fontScale": 1.0,
        "iconScale": 1.0,
        "buttonHeight": 48,
        "recommendedGridColumns": 1
      },
      "overrides": {
        "ui": {
          "headerBar": {
            "compact": false,
            "maxVisibleActions": 4
          },
          "footerBar": {
            "maxVisibleItems": 5,
            "centerItems": false
          },
          "sideActionBar": {
            "defaultWidth": 56,
            "defaultPosition": "right",
            "preferDocked": false
          },
          "workspace": {
            "allowPinning": false
          }
        },
        "display": {
          "allowUserOrientationChange": false
        }
      }
    },
    {
      "name": "phoneHighResLandscape",
      "label": "Celular Alta Res. (Horizontal)",
      "enabled": true,
      "match": {
        "maxInches": 7,
        "orientation": "landscape"
      },
      "tokens": {
        "spacingFactor": 0.9,
        "fontScale": 0.95,
        "iconScale": 0.95,
        "buttonHeight": 44,
        "recommendedGridColumns": 2
      },
      "overrides": {
        "ui": {
          "headerBar": {
            "compact": true,
            "maxVisibleActions": 4
          },
          "footerBar": {
            "maxVisibleItems": 5,
            "centerItems": false
          },
          "sideActionBar": {
            "defaultWidth": 56,
            "defaultPosition": "right",
            "preferDocked": false
          },
          "workspace": {
            "allowPinning": false
          }
        },
        "display": {
          "allowUserOrientationChange": false
        }
      }
    }
  ],
  "i18n": {
    "defaultLocale": "system",
    "supportedLocales": [
      "es",
      "en",
      "pt",
      "fr",
      "de",
      "it"
    ],
    "translationsPath": "assets/i18n"
  },
  "auth": {
    "allowGuest": true,
    "enableEmailAuth": true,
    "enableGoogleAuth": true,
    "autoMigrateGuestData": true
  },
  "storage": {
    "localDriver": "inMemory",
    "supabaseUrl": null,
    "supabaseAnonKey": null,
    "syncIntervalSeconds": 30
  },
  "connectivity": {
    "enableBluetoothP2P": false,
    "enableRealtimeBroadcast": false
  },
  "display": {
    "defaultOrientation": "auto",
    "defaultProfileMode": "auto",
    "allowUserOrientationChange": true,
    "showScreenDiagnostics": true,
    "enableLowDensityOptimization": true,
    "allowDeviceProfileCustomization": true
  },
  "modules": {
    "persistence": {
      "enabled": true,
      "driver": "inMemory",
      "syncWindowDays": 30,
      "autoSync": true
    },
    "p2p": {
      "enabled": false,
      "bluetooth": false,
      "qr": true
    },
    "i18n": {
      "enabled": true,
      "defaultLocale": "es"
    }
  },
  "debug": {
    "showDebugBanner": false,
    "enableThemeStudio": false,
    "enableHttpInspector": false
  }
})json";

}  // namespace

// Hands out the text itself, not a parsed value, so whoever calls it does the parsing. The pointer
// refers to static storage: it is the same on every call, stays valid for the whole run and must
// not be freed. Because the array is a compile-time constant, it can also be read while other
// files' static objects are still being initialised.
const char* velkiraBuiltInConfigDocument() {
  // The array decays to a pointer here and its length is lost, so a reader depends on the
  // terminating zero; a zero byte inside the text would cut the document short. The array has
  // internal linkage, which makes this function the way in for other files.
  return kDocument;
}
