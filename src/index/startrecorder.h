#pragma once

#include "launch/startaktion.h"

// The starts of the game, each recorded in the index by its map's content
// hash (so that the record follows the map when it is moved or renamed),
// with the program, the time, and whether it was a network game.
namespace collection {

class StartRecorder : public launch::StartLog {
public:
    void started(const launch::StartedMap& map) override;
};

// Makes every start from now on recorded (once is enough).
void recordStarts();

} // namespace collection
