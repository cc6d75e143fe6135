#pragma once
// Window width classes: under 600, under 840, from 840 logical pixels.
enum class VelkiraWindowClass { compact, medium, expanded };
