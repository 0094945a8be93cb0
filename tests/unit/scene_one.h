// The fixture both halves of scene 1 start from: a fresh fake state, the
// screen on the dummy driver, the fixture tree, and Kommando loaded from it.
#ifndef SCENE_ONE_H
#define SCENE_ONE_H

#include <gtest/gtest.h>

#include "SDL.h"
#include "checks.h"
#include "kommando.h"
#include "sim_sdl.h"
#include "support.h"

extern SDL_Surface* screen;
extern int skene;
extern kommando Kommando;

const fx::RGB kGround = {7, 77, 177};  // the screen before a frame; no fixture has it

class SceneOne : public testing::Test {
 protected:
  void SetUp() override {
    sim::reset();
    fx::open_screen();
    fx::make_tree(tree.path);
    skene = 1;
  }
  // Frees what the loaded Kommando holds, so the next case starts clean.
  void TearDown() override {
    for (image_slot& slot : Kommando.images) {
      SDL_FreeSurface(slot.surface);
      slot.surface = nullptr;
    }
  }
  // Kommando as built in the tree, as it is at its start-up.
  void load() {
    fx::inside(tree.path, [] { Kommando = kommando(); });
  }
  fx::TempDir tree;
};

#endif
