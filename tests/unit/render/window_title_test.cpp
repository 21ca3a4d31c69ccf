// The window title slot: a title requested from another thread shows once the render thread
// applies it, the newest request wins, and nothing changes when nothing is pending.
#include <SDL.h>
#include <gtest/gtest.h>

#include "render/window_title.h"

TEST(WindowTitle, TheNewestRequestShowsAtTheNextApply)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window *window = SDL_CreateWindow("first", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();

    SDL_Thread *sim = SDL_CreateThread(
        [](void *) -> int {
            window_title_request("older");
            window_title_request("newer");
            return 0;
        },
        "sim", nullptr);
    SDL_WaitThread(sim, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "first") << "nothing shows before the render thread applies it";
    window_title_apply(window);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "newer");
    SDL_SetWindowTitle(window, "set elsewhere");
    window_title_apply(window);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "set elsewhere") << "an applied title is not applied again";

    window_title_request("never shown");
    window_title_discard();
    window_title_apply(window);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "set elsewhere");
    SDL_DestroyWindow(window);
    SDL_Quit();
}
