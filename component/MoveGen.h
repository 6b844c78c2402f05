// Fast legal move generation for perft; placeholder until the generator lands.
#pragma once
