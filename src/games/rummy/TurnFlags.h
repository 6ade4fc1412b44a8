#pragma once
// TurnFlags: where the running turn of a rummy match stands: whether it is
// the local player's or a computer seat's, and whether the local player has
// picked and dropped in it. The match controller carries them as its own;
// the table and the turn clock reach them through the MatchLink it gives
// them.

struct TurnFlags {
    bool isCardPicked = false;
    bool isCardDroped = false;
    bool isMyTurn = false;
    bool isBotTurn = false;
};
