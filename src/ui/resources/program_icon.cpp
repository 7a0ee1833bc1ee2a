#include <array>

#include "ui/resources/program_resources.h"

namespace tavrenk {

namespace {

// A serial PROM with the download arrow going into it; XPM, 32 x 32, ten of
// the sixteen VGA colours and a transparent background.
constexpr std::array<const char*, 43> kProgramIconXpm{"32 32 10 1",
                                                      ". c None",
                                                      "b c #0000FF",
                                                      "c c #00FFFF",
                                                      "d c #404040",
                                                      "g c #808080",
                                                      "k c #000000",
                                                      "o c #808000",
                                                      "s c #C0C0C0",
                                                      "w c #FFFFFF",
                                                      "y c #FFFF00",
                                                      ".............kyyyok.............",
                                                      ".............kyyyok.............",
                                                      ".............kyyyok.............",
                                                      ".............kyyyok.............",
                                                      ".............kyyyok.............",
                                                      ".........kyyyyyyyyyyyyk.........",
                                                      "..........kyyyyyyyyyyk..........",
                                                      "...........kyyyyyyyyk...........",
                                                      "............kyyyyyyk............",
                                                      ".............kyyyyk.............",
                                                      "..............kyyk..............",
                                                      ".......kkkkkkkkkkkkkkkkkk.......",
                                                      ".......kggggggkkkkggggggk.......",
                                                      ".......kdddddddkkdddddddk.......",
                                                      "...sssskddddddddddddddddkssss...",
                                                      "...ddddkddwwddddddddddddkdddd...",
                                                      ".......kddwwddddddddddddk.......",
                                                      ".......kddddddddddddddddk.......",
                                                      "...sssskddddddddddddddddkssss...",
                                                      "...ddddkddddddddddddddddkdddd...",
                                                      ".......kddddddddddddddddk.......",
                                                      ".......kddddddddddddddddk.......",
                                                      "...sssskddccccccccddddddkssss...",
                                                      "...ddddkddccccccccddddddkdddd...",
                                                      ".......kddddddddddddddddk.......",
                                                      ".......kddbbbbbbbbbbbbddk.......",
                                                      "...sssskddbbbbbbbbbbbbddkssss...",
                                                      "...ddddkddddddddddddddddkdddd...",
                                                      ".......kddddddddddddddddk.......",
                                                      ".......kddddddddddddddddk.......",
                                                      ".......kkkkkkkkkkkkkkkkkk.......",
                                                      "................................"};

}  // namespace

constinit const IconTemplate kProgramIcon{kProgramIconName, kProgramIconXpm};

}  // namespace tavrenk
