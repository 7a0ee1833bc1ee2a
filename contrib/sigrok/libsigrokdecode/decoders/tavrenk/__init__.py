##
## This file is part of the libsigrokdecode project.
##
## Copyright (C) 2026 Tavrenk developers <developers@tavrenk.github.io>
##
## This program is free software; you can redistribute it and/or modify
## it under the terms of the GNU General Public License as published by
## the Free Software Foundation; either version 2 of the License, or
## (at your option) any later version.
##
## This program is distributed in the hope that it will be useful,
## but WITHOUT ANY WARRANTY; without even the implied warranty of
## MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the
## GNU General Public License for more details.
##
## You should have received a copy of the GNU General Public License
## along with this program; if not, see <http://www.gnu.org/licenses/>.
##

'''
The parallel-port link of Tavrenk, a loader of FPGA configuration data, to
its serial-PROM simulator board.

Everything is sent as single-bit strobes: the data line carries the
complement of the bit, and the board takes it on the rising edge of the
clock (clock2, where it is captured, must follow clock). A low reset line
holds the board in reset; after it rises, the board's FPGA takes its image,
14832 bits of a serial configuration stream. Then frames: bits clocked
while the frame line is high, closed by the first clock with the frame line
low. Nine bits make a data byte (0 and the eight data bits), a control code,
a configuration (PROM type and RESET polarity) or a status read, after
which the board puts its 24-bit status word on the return line, one bit a
clock; a low return line is a 1 bit.

The channels are in the order of the signals in Tavrenk's own waveform
(tavrenk-cli write --trace run.vcd), so that 'sigrok-cli -I vcd -i run.vcd
-P tavrenk' needs no channel names. A logic analyzer on the DB-25 connector
sees the same lines: reset pin 2, data pin 3, frame pin 4, clock pin 5,
clock2 pin 7, return pin 12. Without clock2 the clocks are not compared;
without return the status words are not decoded.

The binary output 'data' is the data bytes the board stores, in the order
it stores them: for the capture of one download, what the board holds
after it.
'''

from .pd import Decoder
