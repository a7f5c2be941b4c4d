// BuildSpeed: whether the build is one that runs the engine much slower (sanitizers, no optimisation).
#pragma once

// Sanitizers and unoptimised builds run the engine ten times slower or more:
// the heaviest inputs are made smaller there, so that a test run stays short.
// What the tests check does not change, only the size of those inputs.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
inline constexpr bool kSlowBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
inline constexpr bool kSlowBuild = true;
#else
inline constexpr bool kSlowBuild = false;
#endif
#else
inline constexpr bool kSlowBuild = false;
#endif
