// Fills an X window with black, as another client may draw into any window: the state a tray
// icon is left in when it was drawn on the root window's black before the tray took it in.
// Usage: fill_window WINDOW_ID (decimal or 0x hex); the DISPLAY's server.
#include <stdio.h>
#include <stdlib.h>
#include <xcb/xcb.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: fill_window WINDOW_ID\n");
    return 2;
  }
  xcb_connection_t* connection = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(connection)) {
    fprintf(stderr, "fill_window: cannot open the display\n");
    return 1;
  }
  const xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), NULL);
  if (geometry == NULL) {
    fprintf(stderr, "fill_window: no window %s\n", argv[1]);
    return 1;
  }
  const xcb_gcontext_t gc = xcb_generate_id(connection);
  const uint32_t black = 0;
  xcb_create_gc(connection, gc, window, XCB_GC_FOREGROUND, &black);
  const xcb_rectangle_t all = {0, 0, geometry->width, geometry->height};
  xcb_void_cookie_t filled = xcb_poly_fill_rectangle_checked(connection, window, gc, 1, &all);
  xcb_generic_error_t* error = xcb_request_check(connection, filled);
  free(geometry);
  xcb_disconnect(connection);
  if (error != NULL) {
    fprintf(stderr, "fill_window: the fill was refused\n");
    free(error);
    return 1;
  }
  return 0;
}
