// simulation.h - one simulation frame on the engine's side.
#pragma once

// Runs one tick; 1 to go on, 0 when the engine must stop. Simulation thread only.
int simulation_tick();
