/* A game, as small as one can be, for the kernel check: opens the pad at the event node
 * given as an SDL game controller, says what SDL makes of it, then takes commands on
 * standard input, one per line:
 *   rumble LOW HIGH MS     SDL_GameControllerRumble (motors 0-65535, MS 0: until changed)
 *   quit
 * and reports each controller button SDL sees: "button NAME down|up". Run with
 * SDL_JOYSTICK_DISABLE_UDEV=1 where no udev runs. */
#include <SDL.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <unistd.h>

static SDL_GameController *open_at(const char *path)
{
    for (int attempt = 0; attempt < 500; ++attempt) {
        SDL_PumpEvents();
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            const char *at = SDL_JoystickPathForIndex(i);
            if (at && strcmp(at, path) == 0) {
                if (!SDL_IsGameController(i)) {
                    printf("error: %s is a joystick SDL has no controller mapping for\n", path);
                    return NULL;
                }
                return SDL_GameControllerOpen(i);
            }
        }
        SDL_Delay(10); /* without udev, SDL finds new nodes by itself */
    }
    printf("error: SDL found no joystick at %s\n", path);
    return NULL;
}

/* One line from standard input if a whole one is there; 0 otherwise. */
static int read_line(char *line, size_t size)
{
    static char buffer[512];
    static size_t used = 0;
    fd_set in;
    struct timeval wait = {0, 5000};
    FD_ZERO(&in);
    FD_SET(0, &in);
    if (select(1, &in, NULL, NULL, &wait) > 0) {
        const ssize_t got = read(0, buffer + used, sizeof buffer - 1 - used);
        if (got <= 0) {
            snprintf(line, size, "quit");
            return 1;
        }
        used += (size_t)got;
    }
    char *end = memchr(buffer, '\n', used);
    if (!end)
        return 0;
    const size_t length = (size_t)(end - buffer);
    snprintf(line, size, "%.*s", (int)length, buffer);
    memmove(buffer, end + 1, used - length - 1);
    used -= length + 1;
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s /dev/input/eventN\n", argv[0]);
        return 2;
    }
    setvbuf(stdout, NULL, _IOLBF, 0);
    if (SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        printf("error: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GameController *pad = open_at(argv[1]);
    if (!pad) {
        SDL_Quit();
        return 1;
    }
    SDL_Joystick *joystick = SDL_GameControllerGetJoystick(pad);
    printf("opened name=%s type=%s rumble=%d vendor=%04x product=%04x\n", SDL_GameControllerName(pad),
           SDL_GameControllerGetType(pad) == SDL_CONTROLLER_TYPE_XBOX360 ? "xbox360" : "other",
           SDL_GameControllerHasRumble(pad) ? 1 : 0, SDL_JoystickGetVendor(joystick), SDL_JoystickGetProduct(joystick));

    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP)
                printf("button %s %s\n", SDL_GameControllerGetStringForButton((SDL_GameControllerButton)event.cbutton.button),
                       event.type == SDL_CONTROLLERBUTTONDOWN ? "down" : "up");
        }
        char line[256];
        if (!read_line(line, sizeof line))
            continue;
        unsigned low = 0, high = 0, ms = 0;
        if (strcmp(line, "quit") == 0)
            break;
        if (sscanf(line, "rumble %u %u %u", &low, &high, &ms) == 3) {
            if (SDL_GameControllerRumble(pad, (Uint16)low, (Uint16)high, ms) == 0)
                printf("rumble ok\n");
            else
                printf("rumble failed: %s\n", SDL_GetError());
        } else {
            printf("error: unknown command %s\n", line);
        }
    }
    SDL_GameControllerClose(pad);
    SDL_Quit();
    return 0;
}
