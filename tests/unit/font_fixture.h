// font_fixture.h - fonts for the text tests: DejaVu Sans as the game's font.ttf in a temporary
// PhysicsFS directory, a software renderer drawing onto a surface, and (font_forge.h) tiny
// font files whose bytes a test can bend.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/inline_budget.h"
#include "base/load_memory.h"
#include "render/font.h"
#include "unit/font_forge.h"
#include "unit/vfs_fixture.h"

constexpr const char *DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::string read_native_file(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FontTest : public VfsTest
{
protected:
    std::string dejavu;
    FontRegistry *registry = nullptr;

    void SetUp() override
    {
        VfsTest::SetUp();
        // The memory of failed files and the tick's in-line budget are the process's: each test
        // starts with neither.
        load_memory_clear();
        inline_budget_tick_begin();
        dejavu = read_native_file(DEJAVU_SANS);
        ASSERT_GT(dejavu.size(), 100000u) << "fonts-dejavu-core provides " << DEJAVU_SANS;
        put("font.ttf", dejavu);
    }

    void TearDown() override
    {
        font_registry_destroy(registry);
        VfsTest::TearDown();
    }

    // A registry without renderer (measuring only), or over the given one.
    FontRegistry *make_registry(SDL_Renderer *renderer = nullptr, int32_t max_texture = 0)
    {
        registry = font_registry_create(renderer, max_texture, max_texture, nullptr);
        return registry;
    }
};

// A renderer drawing onto an ARGB8888 surface, as the render thread would on a window.
struct SurfaceRenderer
{
    SDL_Surface *surface = nullptr;
    SDL_Renderer *renderer = nullptr;

    SurfaceRenderer(int w, int h)
    {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    }
    ~SurfaceRenderer()
    {
        if (renderer) {
            SDL_DestroyRenderer(renderer);
        }
        SDL_FreeSurface(surface);
    }
    SurfaceRenderer(const SurfaceRenderer &) = delete;
    SurfaceRenderer &operator=(const SurfaceRenderer &) = delete;

    void clear()
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }

    // The pixels as drawn (ARGB8888, row by row).
    std::vector<uint32_t> read()
    {
        std::vector<uint32_t> px((size_t)surface->w * surface->h);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), surface->w * 4);
        return px;
    }
};
