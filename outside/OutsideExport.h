#pragma once
// The stand-ins export their entry points and nothing else: everything they link is hidden.

#define ZUD_OUTSIDE_EXPORT extern "C" __attribute__((visibility("default")))
