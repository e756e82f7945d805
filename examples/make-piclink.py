#!/usr/bin/env python3
"""Writes the sample's picture link file (PIC1.1), the links of the guided
tour's picture.

    make-piclink.py OUTPUT

Names in the file are relative to the document that displays the picture
(manual.ide), as the verifier resolves them. One record points at a
picture that does not exist and one at a frame that does not exist: the
sample shows how the verifier reports them.
"""
import struct
import sys

LINK_TO_FILE, LINK_TO_PROGRAM, LINK_TO_IMAGE, LINK_TO_FRAME, LINK_TO_FRAME_2 = (
    3043, 3044, 3045, 3046, 3048)

HEADER_SIZE = 256
GRAPHIC_OFFSET, GRAPHIC_SIZE = 7, 129
COUNT_OFFSET = 136
RECORD_SIZE = 611
TEXT_OFFSET, TEXT_SIZE = 111, 500
NAME_SIZE = 68  # the NEXT and PREVIOUS names


def field(text, size, what):
    data = text.encode('latin-1')
    if len(data) >= size:
        raise ValueError('%s %r needs %d bytes, the field holds %d with its NUL'
                         % (what, text, len(data) + 1, size))
    return data + b'\0' * (size - len(data))


def picture_link_file(graphic, records, next_name='', previous_name=''):
    """The bytes of a picture link file: its graphic file, (type, text)
    records, and the names of the next and the previous picture."""
    header = bytearray(HEADER_SIZE)
    header[0:6] = b'PIC1.1'
    header[GRAPHIC_OFFSET:GRAPHIC_OFFSET + GRAPHIC_SIZE] = field(graphic, GRAPHIC_SIZE, 'graphic')
    struct.pack_into('<h', header, COUNT_OFFSET, len(records))
    body = bytearray(header)
    for kind, text in records:
        record = bytearray(RECORD_SIZE)
        struct.pack_into('<H', record, 0, kind)
        record[TEXT_OFFSET:TEXT_OFFSET + TEXT_SIZE] = field(text, TEXT_SIZE, 'record text')
        body += record
    body += field(next_name, NAME_SIZE, 'NEXT name')
    body += field(previous_name, NAME_SIZE, 'PREVIOUS name')
    return bytes(body)


SAMPLE = dict(
    graphic='pictures/map.bmp',
    records=[
        (LINK_TO_FILE, 'pictures/detail.bmp'),
        (LINK_TO_PROGRAM, 'tools/setup -tour'),
        (LINK_TO_IMAGE, 'pictures/closeup.bmp'),  # missing on purpose
        (LINK_TO_FRAME, '!tutorial.ide!LESSON 2'),
        (LINK_TO_FRAME_2, 'SUMMARY'),  # no such frame, on purpose
    ],
    next_name='pictures/cover.bmp',
)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write('usage: make-piclink.py OUTPUT\n')
        return 1
    with open(argv[1], 'wb') as out:
        out.write(picture_link_file(**SAMPLE))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
