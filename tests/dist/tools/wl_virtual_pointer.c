/* A pointer for a Wayland compositor that has no input device (a headless one in tests): it
 * creates a virtual pointer through the wlroots virtual-pointer protocol and moves it.
 * Usage: wl_virtual_pointer STEP...   with STEP "move DX DY" (relative, logical pixels) or
 * "wait MS". The pointer exists from the start until the program ends. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

/* zwlr_virtual_pointer_unstable_v1, written out by hand (no scanner needed for two
 * interfaces): requests in protocol order, so their index is their opcode. */
extern const struct wl_interface zwlr_virtual_pointer_v1_interface;
/* The library looks up one entry per argument. Five cover the longest message here,
   motion_absolute with "uuuuu", and NULL means that the argument has no interface to name. */
static const struct wl_interface* no_types[] = {NULL, NULL, NULL, NULL, NULL};
/* In the order of the signature "?on": the seat, which may be null, then the interface of the
   object to be created. */
static const struct wl_interface* create_types[] = {&wl_seat_interface,
                                                    &zwlr_virtual_pointer_v1_interface};
static const struct wl_message pointer_requests[] = {
    {"motion", "uff", no_types},         {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},         {"axis", "uuf", no_types},
    {"frame", "", no_types},             {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types},       {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
/* The 9 must match the number of requests above; the 0 and NULL say that the object sends no
   events. */
const struct wl_interface zwlr_virtual_pointer_v1_interface = {
    "zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, NULL};
static const struct wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},
    {"destroy", "", no_types},
};
/* The name is also what global() compares with the registry's, so it must be spelled as the
   compositor announces it. */
static const struct wl_interface manager_interface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0, NULL};
/* Positions in the request tables above. CREATE belongs to the manager and the others to the
   pointer, so the two zeros do not clash. */
enum { MOTION = 0, FRAME = 4, POINTER_DESTROY = 8, CREATE = 0 };

static struct wl_seat* seat;
static struct wl_proxy* manager;

/* Keeps the first seat and the first manager and ignores later ones. Both are bound at version 1,
   the version the tables describe. */
static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data, (void)version;
    if (!seat && strcmp(interface, "wl_seat") == 0)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (!manager && strcmp(interface, manager_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &manager_interface, 1);
}
/* Has nothing to do but must exist: libwayland aborts when an event arrives for a null listener
   entry. */
static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

/* The protocol's times are 32-bit milliseconds; the value wraps after about 49 days. */
static uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int main(int argc, char** argv) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wl_virtual_pointer: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    /* The globals are announced during this round trip, so a pointer still null afterwards means
       that the compositor lacks it. */
    wl_display_roundtrip(display);
    if (!seat || !manager) {
        fprintf(stderr, "wl_virtual_pointer: the compositor offers no virtual pointers\n");
        return 1;
    }
    /* The final NULL holds the place of the new object's id, which the library fills in. */
    struct wl_proxy* pointer = wl_proxy_marshal_constructor(
        manager, CREATE, &zwlr_virtual_pointer_v1_interface, seat, NULL);
    wl_display_roundtrip(display);
    for (int i = 1; i < argc; ++i) {
        /* A move without both numbers fails this test and ends as an unknown step with status 2. */
        if (strcmp(argv[i], "move") == 0 && i + 2 < argc) {
            int dx = atoi(argv[i + 1]), dy = atoi(argv[i + 2]);
            i += 2;
            wl_proxy_marshal(pointer, MOTION, now_ms(), wl_fixed_from_int(dx),
                             wl_fixed_from_int(dy));
            /* The frame closes the group of events, and the round trip waits until the compositor
               has handled it. */
            wl_proxy_marshal(pointer, FRAME);
            wl_display_roundtrip(display);
        } else if (strcmp(argv[i], "wait") == 0 && i + 1 < argc) {
            long ms = atol(argv[++i]);
            /* 1500 ms become 1 s and 500000000 ns, as the nanoseconds must stay below one second. */
            struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
            nanosleep(&t, NULL);
            wl_display_roundtrip(display);
        } else {
            fprintf(stderr, "wl_virtual_pointer: unknown step \"%s\"\n", argv[i]);
            return 2;
        }
    }
    /* The request tells the compositor, wl_proxy_destroy frees only the local object, and the
       round trip gets the request out before the connection closes. */
    wl_proxy_marshal(pointer, POINTER_DESTROY);
    wl_proxy_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
