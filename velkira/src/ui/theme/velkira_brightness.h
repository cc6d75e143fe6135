/*
 * Gives theme code one shared choice between light and dark.
 */
#pragma once

enum class VelkiraBrightness { light, dark };
