#pragma once

#include <cstddef>
#include <cstdint>

// In the replay program every fuzz target's entry point is compiled under a name of its own and
// registered here by name, so one program replays the corpus of any of them.
namespace tamso::fuzz {

using FuzzEntry = int (*)(const std::uint8_t* data, std::size_t size);

// Called by each target's static initialiser; returns true so the result can initialise a constant.
bool registerReplayTarget(const char* name, FuzzEntry entry);

} // namespace tamso::fuzz
