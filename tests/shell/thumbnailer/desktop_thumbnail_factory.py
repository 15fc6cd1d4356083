#!/usr/bin/python3
"""Makes a file's thumbnail as GNOME Files does, through the desktop's thumbnail factory at the
large size, and saves it in the user's thumbnail cache (or records the failure there).
Prints the saved thumbnail's path. Usage: desktop_thumbnail_factory.py FILE
Exit status: 0 saved, 1 the factory failed, 2 the factory has no thumbnailer for the file."""

import sys

import gi

gi.require_version("GnomeDesktop", "3.0")
from gi.repository import Gio, GLib, GnomeDesktop  # noqa: E402


def main(path):
    file = Gio.File.new_for_path(path)
    uri = file.get_uri()
    mtime = file.query_info("time::modified", Gio.FileQueryInfoFlags.NONE, None).get_attribute_uint64(
        "time::modified")
    # The type by the name, as a file manager takes it for a file it has not read.
    mime, _ = Gio.content_type_guess(path, None)
    factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.LARGE)
    if not factory.can_thumbnail(uri, mime, mtime):
        print("no thumbnailer for %s (%s)" % (uri, mime))
        return 2
    try:
        picture = factory.generate_thumbnail(uri, mime, None)
    except GLib.Error as error:
        print("failed: %s" % error.message)
        picture = None
    if picture is None:
        factory.create_failed_thumbnail(uri, mtime, None)
        return 1
    factory.save_thumbnail(picture, uri, mtime, None)
    print(factory.lookup(uri, mtime))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
