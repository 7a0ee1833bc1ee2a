##
## This file is part of Tavrenk.
##
## Copyright 2026 Tavrenk developers
## SPDX-License-Identifier: MIT
##

'''
The parallel-port link of Tavrenk to its serial-PROM simulator board.

Everything is sent as single-bit strobes: the data line carries the
complement of the bit, and the board takes it on the rising edge of the
clock (clock2, where it is captured, must follow clock). A low reset line
holds the board in reset; after it rises, the board's FPGA takes its image
as a serial configuration stream. Then frames: bits clocked while the frame
line is high, closed by the first clock with the frame line low. Nine bits
make a data byte (0 and the eight data bits), a control code, a
configuration (PROM type and RESET polarity) or a status read, after which
the board puts its 24-bit status word on the return line, one bit a clock;
a low return line is a 1 bit.

Tavrenk writes these lines as a VCD file with tavrenk-cli --trace run.vcd;
a logic analyzer on the DB-25 connector sees the same: reset pin 2, data
pin 3, frame pin 4, clock pin 5, clock2 pin 7, return pin 12.
'''

from .pd import Decoder
