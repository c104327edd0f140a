#pragma once

namespace engine {
class World;
}

namespace engine::ui {

class Canvas;

// The canvas update: lays out a root canvas for a screen of the given size and rebuilds the
// meshes of its active graphics that were marked dirty. The compositor runs it before it draws;
// code that reads a graphic's mesh or layout without drawing runs it itself.
void updateCanvas(Canvas& root, int screenWidth, int screenHeight);
// Every active root canvas of the world, for the current engine's screen.
void updateCanvases(World& world);

}  // namespace engine::ui
