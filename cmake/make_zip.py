#!/usr/bin/env python3
"""Makes a zip of the files under FOLDER, in name order, each dated from SOURCE_DATE_EPOCH (UTC)
and with no owner or access times, so two builds of one commit make the same bytes.

    make_zip.py OUT.zip PARENT FOLDER DATE_FILE

PARENT is the directory the names in the zip are relative to; DATE_FILE holds the date in seconds
since 1970 (cmake/source_date.cmake writes it).
"""
import os
import sys
import time
import zipfile


def main(argv: list[str]) -> int:
    if len(argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out, parent, folder, date_file = argv[1:]
    with open(date_file) as f:
        epoch = int(f.read().strip())
    # A zip's dates have no zone and a two-second step; the earliest it holds is 1980.
    date = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))
    names = []
    for root, _, files in os.walk(os.path.join(parent, folder)):
        names += [os.path.relpath(os.path.join(root, name), parent) for name in files]
    tmp = out + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in sorted(names):
            info = zipfile.ZipInfo(name.replace(os.sep, "/"), date_time=date)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so the mode below is read
            info.external_attr = 0o644 << 16
            with open(os.path.join(parent, name), "rb") as f:
                z.writestr(info, f.read())
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
