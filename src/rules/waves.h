// Waves: the spawn queue, the composition of the next wave, the tactic, and the spawn gate.
#pragma once
#include "rules/config.h"

void new_wave(const KindList& enemy_types);
// The spawn gate: lets the queue's first kind onto the board at the entrance when the newest
// enemy's counter reads 0. True when one entered.
bool spawn_enemy(KindList& queue);
// The wave button's command (a click or Space): starts the next wave unless one runs.
void start_next_wave();
// A map replaced under a running wave (endless play entered again, "continue" into another
// level) can leave enemies where no arrow leads to the exit; they would stand for ever and the
// wave could never close. Takes them off the board, at no cost and for no reward.
void send_off_stranded_enemies();
