#pragma once
// A base header that includes the settings above it, and one without its side.
#include "core/app/option_settings.h"
#include "result.h"
