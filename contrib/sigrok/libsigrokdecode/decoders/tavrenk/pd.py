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

import sigrokdecode as srd
from common.srdhelper import bitpack

'''
OUTPUT_PYTHON format:

Packet:
[<ptype>, <pdata>]

<ptype>, <pdata>:
 - 'RESET', <samples>
   The reset line was low for <samples> samples, or None when the capture
   ends with it still low. A reset clears the board's registers, its byte
   count and its write position; its FPGA then waits for its image.
 - 'IMAGE', <bits>
   The configuration stream of the board's own FPGA after a reset: <bits>
   of its 14832 bits. Fewer when a reset or the end of the capture cut it
   short.
 - 'CONFIG', (<prom>, <polarity>)
   A configuration frame: the PROM type index (0 XC1718D, 1 XC1736D,
   2 XC1765D, 3 XC17128D, 4 XC17256D, 5 1 MBit) and the polarity of the
   target's RESET line (0 low, 1 high).
 - 'CONTROL', <code>
   A control code: 1 load start (byte count and write position to 0),
   2 load complete (the target is released); the board ignores others.
 - 'DATA', (<byte>, <position>)
   A data byte as the board stores it, and its position since the last
   load start or reset. The board stores it only below its memory size:
   131072 bytes, or 32768 when the last status word had flag 0 set (a
   256-kbit board). The binary output 'data' carries the bytes stored.
 - 'STATUS', <word>
   The 24-bit status word that answers a status read, the first bit
   received as bit 0: bits 0-2 the PROM type (bit 0 the most significant),
   bit 3 the RESET polarity, bits 4-20 the byte count (bit 4 the most
   significant), bit 21 flag 1, bit 22 flag 0 (a 256-kbit board), bit 23
   unused. None when the return channel is not given.
 - 'ERROR', (<kind>, <value>)
   A protocol error:
   ('FRAME LENGTH', <bits>): a frame of another length than 9 bits, which
   the board drops;
   ('UNKNOWN COMMAND', <frame>): a command frame the board does not know,
   its 9 bits as a number, the first bit the most significant;
   ('CLOCK MISMATCH', None): clock and clock2 disagree, so the board sees
   no clock edge;
   ('IMAGE FIELD', <field>): a field of the board image does not hold what
   it must: 'LEADING ONES', 'PREAMBLE', 'SEPARATOR', 'FRAME' or
   'CLOSING ONES';
   ('IMAGE LENGTH', <bits>): a reset cut the board image short.

Examples:
 ['RESET', 100002]
 ['IMAGE', 14832]
 ['CONFIG', (5, 0)]
 ['STATUS', 5]
 ['CONTROL', 1]
 ['DATA', (209, 0)]
 ['ERROR', ('FRAME LENGTH', 8)]
'''

class Pin:
    RESET, DATA, FRAME, CLOCK, CLOCK2, RETURN = range(6)

class Ann:
    (BIT, RESET, IMAGE, IMAGE_FIELD, CONFIG, CONTROL, DATA, STATUS_READ,
     STATUS_WORD, STATUS_FIELD, ERROR, WARNING) = range(12)

PROM_TYPES = ('XC1718D', 'XC1736D', 'XC1765D', 'XC17128D', 'XC17256D',
              ' 1 MBit')
POLARITIES = ('Low', 'High')
CONTROL_CODES = {1: 'load start', 2: 'load complete'}

FRAME_BITS = 9
STATUS_BITS = 24
STATUS_READ_FRAME = 0b110111111
CONTROL_COMMAND = 0b11000
CONFIG_COMMAND = 0b11010
LOAD_START = 1

# The board's memory; flag 0 of the status word marks the small one.
MEMORY_BYTES = 131072
SMALL_MEMORY_BYTES = 32768

# The board's own FPGA takes this many bits after each reset: its image is
# built into the board, so its length is a constant, not an option.
IMAGE_BITS = 14832

# The serial configuration format of that FPGA: after the leading ones,
# fields of fixed length (id, name, bits, what they must hold or None for a
# number, what is wrong otherwise), then frames of fixed length, then
# closing ones.
IMAGE_HEADER = (
    ('PREAMBLE', 'Preamble', 4, (0, 0, 1, 0), 'the preamble is not 0010'),
    ('LENGTH COUNT', 'Length count', 24, None, None),
    ('SEPARATOR', 'Separator', 4, (1, 1, 1, 1),
        'four 1 bits should follow the length count'),
)
IMAGE_FRAME_BITS = 75
IMAGE_FRAME_STOP = (1, 1, 1)

# What is put for every bit, every data byte, made once: the decoder runs
# for each edge of a capture.
BIT_ANNS = ([Ann.BIT, ['0']], [Ann.BIT, ['1']])
RETURN_BIT_ANNS = ([Ann.BIT, ['R0']], [Ann.BIT, ['R1']])
DATA_BYTES = tuple(bytes([b]) for b in range(256))
DATA_TEXTS = tuple(('Data 0x%02X' % b, '%02X' % b) for b in range(256))

def prom_name(index):
    return PROM_TYPES[index] if index < len(PROM_TYPES) else 'unknown'

def msb_first(bits):
    return bitpack(bits[::-1])

def bit_text(bits):
    return ''.join(str(b) for b in bits)

class ImageParser:
    '''Follows the fields of the board image as its bits arrive.'''

    def __init__(self):
        self.state = 'LEADING ONES'
        self.header = 0
        self.bits = []
        self.ss = None
        self.frames = 0
        self.length_count = None

    def take(self, bit, now):
        '''Returns (ss, text, None or (bad field, what is wrong)) when a
        field ends with this bit, else None.'''
        if self.ss is None:
            self.ss = now
        self.bits.append(bit)
        if self.state == 'LEADING ONES':
            if bit == 1:
                return None
            # The first 0 is the first bit of the preamble.
            ones, ss = len(self.bits) - 1, self.ss
            self.state, self.bits, self.ss = 'HEADER', [0], now
            if ones == 0:
                return (ss, 'No leading ones', ('LEADING ONES',
                        'the stream starts without leading ones'))
            return (ss, '%d leading ones' % ones, None)
        if self.state == 'HEADER':
            field, name, size, wanted, problem = IMAGE_HEADER[self.header]
            if len(self.bits) < size:
                return None
            if wanted is None:
                self.length_count = msb_first(self.bits)
                text, bad = '%s %d' % (name, self.length_count), None
            else:
                text = '%s %s' % (name, bit_text(self.bits))
                good = tuple(self.bits) == wanted
                bad = None if good else (field, problem)
            self.header += 1
            done = self.header == len(IMAGE_HEADER)
            return self.next_field('FRAME START' if done else 'HEADER',
                                   text, bad)
        if self.state == 'FRAME START':
            # A 0 starts a frame; 1 bits close the stream.
            self.state = 'FRAME' if bit == 0 else 'CLOSING ONES'
            return None
        if self.state == 'FRAME':
            if len(self.bits) < IMAGE_FRAME_BITS:
                return None
            self.frames += 1
            stop = tuple(self.bits[-len(IMAGE_FRAME_STOP):])
            bad = None if stop == IMAGE_FRAME_STOP else \
                ('FRAME', 'frame %d does not end in 111' % self.frames)
            return self.next_field('FRAME START', 'Frame %d' % self.frames,
                                   bad)
        if self.state == 'CLOSING ONES' and bit == 0:
            ss = self.ss
            self.state, self.bits, self.ss = 'AFTER CLOSING', [], None
            return (ss, 'Closing ones',
                    ('CLOSING ONES', 'a 0 bit among the closing ones'))
        return None

    def closing(self):
        '''The closing ones read when the stream ends, if any.'''
        if self.state == 'CLOSING ONES' and self.bits:
            return (self.ss, '%d closing ones' % len(self.bits))
        return None

    def next_field(self, state, text, bad):
        ss = self.ss
        self.state, self.bits, self.ss = state, [], None
        return (ss, text, bad)

class Decoder(srd.Decoder):
    api_version = 3
    id = 'tavrenk'
    name = 'Tavrenk'
    longname = 'Tavrenk serial-PROM simulator link'
    desc = 'Parallel-port link to a serial-PROM simulator board.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = ['tavrenk']
    tags = ['Debug/trace']
    channels = (
        {'id': 'reset', 'name': 'Reset',
            'desc': 'Reset (DB-25 pin 2), low holds the board in reset'},
        {'id': 'data', 'name': 'Data',
            'desc': 'Data (pin 3), the complement of the bit'},
        {'id': 'frame', 'name': 'Frame',
            'desc': 'Frame (pin 4), high while a frame is sent'},
        {'id': 'clock', 'name': 'Clock',
            'desc': 'Clock (pin 5), bits taken on its rising edge'},
    )
    optional_channels = (
        {'id': 'clock2', 'name': 'Clock2',
            'desc': 'Second clock (pin 7), must follow clock'},
        {'id': 'return', 'name': 'Return',
            'desc': 'Return (pin 12), the board\'s answer, low is a 1 bit'},
    )
    annotations = (
        ('bit', 'Bit'),
        ('reset', 'Reset pulse'),
        ('image', 'Board image'),
        ('image-field', 'Board image field'),
        ('config', 'Configuration'),
        ('control', 'Control code'),
        ('data', 'Data byte'),
        ('status-read', 'Status read'),
        ('status-word', 'Status word'),
        ('status-field', 'Status word field'),
        ('error', 'Protocol error'),
        ('warning', 'Warning'),
    )
    annotation_rows = (
        ('bits', 'Bits', (Ann.BIT,)),
        ('fields', 'Fields', (Ann.IMAGE_FIELD, Ann.STATUS_FIELD)),
        ('frames', 'Frames', (Ann.RESET, Ann.IMAGE, Ann.CONFIG,
                              Ann.CONTROL, Ann.DATA, Ann.STATUS_READ,
                              Ann.STATUS_WORD)),
        ('errors', 'Errors', (Ann.ERROR,)),
        ('warnings', 'Warnings', (Ann.WARNING,)),
    )
    binary = (
        ('data', 'Data bytes as the board stores them'),
    )

    def __init__(self):
        self.reset()

    def reset(self):
        self.samplerate = None
        # A capture may begin after the board was configured.
        self.state = 'FRAMES'
        self.reset_start = None
        self.image = None
        self.image_start = None
        self.image_bits = 0
        self.frame_value = 0
        self.frame_count = 0
        self.frame_start = None
        self.status_bits = []
        self.status_edges = []
        self.data_position = 0
        self.memory_bytes = MEMORY_BYTES
        self.bit_start = None
        self.bit_ann = None
        self.clock = None
        self.clock_mismatch = None
        self.has_clock2 = self.has_return = False

    def metadata(self, key, value):
        if key == srd.SRD_CONF_SAMPLERATE:
            self.samplerate = value

    def start(self):
        self.out_python = self.register(srd.OUTPUT_PYTHON)
        self.out_ann = self.register(srd.OUTPUT_ANN)
        self.out_binary = self.register(srd.OUTPUT_BINARY)

    def putann(self, ss, es, cls, texts):
        self.put(ss, es, self.out_ann, [cls, texts])

    def putpy(self, ss, es, ptype, pdata):
        self.put(ss, es, self.out_python, [ptype, pdata])

    def puterror(self, ss, es, kind, value, text):
        self.putpy(ss, es, 'ERROR', (kind, value))
        self.putann(ss, es, Ann.ERROR,
                    ['Protocol error: ' + text, 'Error: ' + text, 'E'])

    def duration(self, samples):
        if not self.samplerate:
            return '%d samples' % samples
        return '%d us' % round(samples * 1e6 / self.samplerate)

    # Reset

    def on_reset_fall(self, now):
        self.end_image(now)
        self.state = 'RESET'
        self.reset_start = now
        self.data_position = 0

    def on_reset_rise(self, now):
        if self.reset_start is not None:
            samples = now - self.reset_start
            self.putpy(self.reset_start, now, 'RESET', samples)
            self.putann(self.reset_start, now, Ann.RESET,
                        ['Reset pulse: ' + self.duration(samples), 'Reset',
                         'R'])
        self.state = 'IMAGE'
        self.image = ImageParser()
        self.image_start = None
        self.image_bits = 0
        self.frame_value = self.frame_count = 0
        self.status_bits = []
        self.data_position = 0

    # The board image

    def take_image_bit(self, bit, now):
        if self.image_start is None:
            self.image_start = now
        self.image_bits += 1
        field = self.image.take(bit, now)
        if field:
            ss, text, bad = field
            self.putann(ss, now, Ann.IMAGE_FIELD, [text])
            if bad:
                self.puterror(ss, now, 'IMAGE FIELD', bad[0],
                              'board image: ' + bad[1])
        if self.image_bits == IMAGE_BITS:
            self.end_image(now)
            self.state = 'FRAMES'

    def end_image(self, now, capture_end=False):
        if self.state != 'IMAGE' or self.image_start is None:
            return
        closing = self.image.closing()
        if closing:
            self.putann(closing[0], now, Ann.IMAGE_FIELD, [closing[1]])
        bits, ss = self.image_bits, self.image_start
        count = self.image.length_count
        length = '' if count is None else ', length count %d' % count
        self.putpy(ss, now, 'IMAGE', bits)
        if bits == IMAGE_BITS:
            texts = ['Board image: %d bits%s, complete' % (bits, length),
                     'Image complete', 'Image']
        elif capture_end:
            texts = ['Board image: %d of %d bits%s, incomplete at the '
                     'end of the capture' % (bits, IMAGE_BITS, length),
                     'Image incomplete', 'Image']
        else:
            texts = ['Board image: %d of %d bits%s, incomplete' %
                     (bits, IMAGE_BITS, length), 'Image incomplete', 'Image']
            self.puterror(ss, now, 'IMAGE LENGTH', bits,
                          'board image incomplete (%d of %d bits)' %
                          (bits, IMAGE_BITS))
        self.putann(ss, now, Ann.IMAGE, texts)
        self.image_start = None

    # Frames

    def take_frame_bit(self, bit, frame_line, now):
        # The first nine bits are kept as a number, the first bit the most
        # significant; of a longer frame only its length counts.
        if frame_line:
            if not self.frame_count:
                self.frame_start = now
            self.frame_count += 1
            if self.frame_count <= FRAME_BITS:
                self.frame_value = (self.frame_value << 1) | bit
        elif self.frame_count:
            self.close_frame(now)
            self.frame_value = self.frame_count = 0

    def close_frame(self, now):
        count, value, ss = self.frame_count, self.frame_value, self.frame_start
        if count != FRAME_BITS:
            self.puterror(ss, now, 'FRAME LENGTH', count,
                          'frame of %d bits' % count)
            return
        if value < 1 << (FRAME_BITS - 1):
            self.take_data_byte(~value & 0xff, ss, now)
            return
        command, operand = value >> 4, value & 0x0f
        if command == CONTROL_COMMAND:
            self.take_control(operand, ss, now)
        elif command == CONFIG_COMMAND:
            prom, polarity = operand >> 1, operand & 1
            self.putpy(ss, now, 'CONFIG', (prom, polarity))
            self.putann(ss, now, Ann.CONFIG,
                        ['Configuration: PROM type %d (%s), RESET polarity '
                         '%s' % (prom, prom_name(prom), POLARITIES[polarity]),
                         'Config %d %s' % (prom, POLARITIES[polarity]),
                         'Cfg'])
        elif value == STATUS_READ_FRAME:
            self.putann(ss, now, Ann.STATUS_READ,
                        ['Status read', 'Status', 'S'])
            self.status_bits = []
            self.status_edges = []
            self.state = 'STATUS'
        else:
            text = format(value, '0%db' % FRAME_BITS)
            self.puterror(ss, now, 'UNKNOWN COMMAND', value,
                          'unknown command frame ' + text)

    def take_data_byte(self, byte, ss, es):
        # The data line shows the byte itself, the complement of the bits.
        position = self.data_position
        self.data_position += 1
        put = self.put
        put(ss, es, self.out_python, ['DATA', (byte, position)])
        if position < self.memory_bytes:
            put(ss, es, self.out_binary, [0, DATA_BYTES[byte]])
        short, hexadecimal = DATA_TEXTS[byte]
        put(ss, es, self.out_ann,
            [Ann.DATA, ['Data byte 0x%02X (#%d)' % (byte, position), short,
                        hexadecimal]])

    def take_control(self, code, ss, es):
        if code == LOAD_START:
            self.data_position = 0
        self.putpy(ss, es, 'CONTROL', code)
        self.putann(ss, es, Ann.CONTROL,
                    ['Control code %d: %s' %
                     (code, CONTROL_CODES.get(code, 'ignored')),
                     'Control %d' % code, 'C%d' % code])

    # The status word

    def take_status_bit(self, bit, now):
        self.status_bits.append(bit)
        self.status_edges.append(now)
        if len(self.status_bits) < STATUS_BITS:
            return
        self.state = 'FRAMES'
        edges = self.status_edges
        # The last bit is taken at its edge.
        ss, es = edges[0], edges[-1] + 1
        if not self.has_return:
            self.putpy(ss, es, 'STATUS', None)
            self.putann(ss, es, Ann.STATUS_WORD,
                        ['Status word: no return channel', 'Word'])
            return
        self.put_status_word(self.status_bits, edges, es)

    def put_status_word(self, b, edges, es):
        word = bitpack(b)
        prom, polarity = msb_first(b[0:3]), POLARITIES[b[3]]
        count, flags = msb_first(b[4:21]), 2 * b[21] + b[22]
        small = flags & 1
        self.memory_bytes = SMALL_MEMORY_BYTES if small else MEMORY_BYTES
        board = ', 256-kbit board' if small else ''
        note = ' (all zeros: also what an absent or unconfigured board ' \
            'answers)' if word == 0 else ''
        self.putpy(edges[0], es, 'STATUS', word)
        self.putann(edges[0], es, Ann.STATUS_WORD,
                    ['Status word 0x%06X: PROM type %d (%s), RESET polarity '
                     '%s, byte count %d, flags %d%s%s' %
                     (word, prom, prom_name(prom), polarity, count, flags,
                      board, note),
                     'Status %d %s %d' % (prom, polarity, count), 'Word'])
        fields = ((0, 3, 'PROM type %d' % prom),
                  (3, 4, 'Polarity ' + polarity),
                  (4, 21, 'Count %d' % count),
                  (21, 23, 'Flags %d' % flags),
                  (23, 24, 'Unused'))
        for first, last, text in fields:
            end = edges[last] if last < STATUS_BITS else es
            self.putann(edges[first], end, Ann.STATUS_FIELD, [text])

    # Bits

    def on_clock_rise(self, now, pins, return_before):
        if self.state == 'RESET':
            return
        if self.state == 'STATUS':
            # A low return line is a 1 bit.
            bit = 1 if return_before == 0 else 0
            self.bit_start, self.bit_ann = now, RETURN_BIT_ANNS[bit]
            self.take_status_bit(bit, now)
            return
        # The data line carries the complement of the bit.
        bit = 1 - pins[Pin.DATA]
        self.bit_start, self.bit_ann = now, BIT_ANNS[bit]
        if self.state == 'IMAGE':
            self.take_image_bit(bit, now)
        else:
            self.take_frame_bit(bit, pins[Pin.FRAME], now)

    def on_clock_fall(self, now):
        if self.bit_start is not None:
            self.put(self.bit_start, now, self.out_ann, self.bit_ann)
            self.bit_start = None

    def fall_after_rise(self, now):
        self.clock = 0
        self.on_clock_fall(now)

    def clocks_agree(self, now, pins):
        '''The board takes the clock only while both lines agree.'''
        if pins[Pin.CLOCK] != pins[Pin.CLOCK2]:
            if self.clock_mismatch is None:
                self.clock_mismatch = now
            return False
        if self.clock_mismatch is not None:
            self.puterror(self.clock_mismatch, now, 'CLOCK MISMATCH', None,
                          'clock and clock2 disagree')
            self.clock_mismatch = None
        return True

    # The end of the capture

    def end_of_capture(self, now):
        self.on_clock_fall(now)
        if self.state == 'RESET' and self.reset_start is not None:
            self.putpy(self.reset_start, now, 'RESET', None)
            self.putann(self.reset_start, now, Ann.RESET,
                        ['Reset held to the end of the capture',
                         'Reset held', 'R'])
        elif self.state == 'IMAGE':
            self.end_image(now, capture_end=True)
        elif self.state == 'STATUS' and self.status_bits:
            self.putann(self.status_edges[0], now, Ann.WARNING,
                        ['Capture ends inside the status word (%d of %d '
                         'bits)' % (len(self.status_bits), STATUS_BITS),
                         'Status word cut short', 'W'])
        elif self.state == 'FRAMES' and self.frame_count:
            self.putann(self.frame_start, now, Ann.WARNING,
                        ['Capture ends inside a frame (%d bits)' %
                         self.frame_count, 'Frame cut short', 'W'])

    def take_changes(self, now, pins, level_reset, level_return):
        '''Whatever changed at this sample, in the order the board sees
        it: the reset line, then the clocks.'''
        if pins[Pin.RESET] != level_reset:
            if pins[Pin.RESET]:
                self.on_reset_rise(now)
            else:
                self.on_reset_fall(now)
        level = pins[Pin.CLOCK]
        agree = not self.has_clock2
        if not agree:
            agree = level == pins[Pin.CLOCK2] and self.clock_mismatch is None
        if agree or self.clocks_agree(now, pins):
            if level != self.clock and self.clock is not None:
                if level:
                    self.on_clock_rise(now, pins, level_return)
                else:
                    self.on_clock_fall(now)
            self.clock = level

    def decode(self):
        self.has_clock2 = self.has_channel(Pin.CLOCK2)
        self.has_return = self.has_channel(Pin.RETURN)
        conds = [{Pin.CLOCK: 'e'}, {Pin.RESET: 'e'}]
        if self.has_clock2:
            conds.append({Pin.CLOCK2: 'e'})
        if self.has_return:
            conds.append({Pin.RETURN: 'e'})
        try:
            pins = self.wait()
        except (EOFError, SystemError):
            return
        level_reset, level_return = pins[Pin.RESET], pins[Pin.RETURN]
        if level_reset == 0:
            # The pulse began before the capture.
            self.on_reset_fall(self.samplenum)
        if not self.has_clock2 or pins[Pin.CLOCK] == pins[Pin.CLOCK2]:
            self.clock = pins[Pin.CLOCK]
        # wait() reads its conditions anew at every call, at a cost for each
        # one, and this loop runs for every edge of the capture: wait only
        # for what can change the decoding. While the clocks agree, that is
        # their next edge (both together, or one alone: a mismatch) and the
        # reset line; the return line counts only in a status word.
        reset, clock, ret = Pin.RESET, Pin.CLOCK, Pin.RETURN
        # Without clock2 the clock is compared with itself.
        clock2 = Pin.CLOCK2 if self.has_clock2 else Pin.CLOCK
        reset_edge = {reset: 'e'}
        waiting = ([{clock: 'r'}, {clock2: 'r'}, reset_edge],
                   [{clock: 'f'}, {clock2: 'f'}, reset_edge],
                   [{clock: 'e'}, {clock2: 'e'}, reset_edge])
        if not self.has_clock2:
            waiting = tuple(c[::2] for c in waiting)
        reading = waiting
        if self.has_return:
            reading = tuple(c + [{ret: 'e'}] for c in waiting)
        # A clock pulse one sample long (Tavrenk's own trace: one sample a
        # port access) ends at the next sample. Rather than wake there, wait
        # from there for a high clock (or clock2) or for what the low phase
        # waits for: a wake later than the next sample means that both
        # clocks fell at it and nothing else changed, so the bit ends there.
        # That takes one wake a bit instead of two.
        high = [{'skip': 1, clock: 'h'}, {'skip': 1, clock2: 'h'}]
        if not self.has_clock2:
            high = high[:1]
        after_waiting = after_reading = high + [reset_edge]
        if self.has_return:
            after_reading = after_waiting + [{ret: 'e'}]
        short_pulses = True
        rise_sample = None
        pending = False
        wait, rise, put, out_ann = self.wait, self.on_clock_rise, self.put, \
            self.out_ann
        data, frame = Pin.DATA, Pin.FRAME
        bit_anns, frame_bits = BIT_ANNS, FRAME_BITS
        # The first wait takes every condition: whatever comes first starts
        # a mismatch of clocks that disagreed from the start.
        together = False
        # Set when the frame bits' loop below woke and left this wake to
        # the general path.
        woke = ended = False
        while True:
            if woke:
                woke = False
            else:
                try:
                    pins = wait(conds)
                except (EOFError, SystemError):
                    # EOFError: libsigrokdecode with an end-of-data call.
                    # SystemError: older ones end wait() so at the end.
                    break
                now = self.samplenum
            if pending:
                pending = False
                if now != rise_sample + 1:
                    # Both clocks fell at the sample after the rise.
                    self.clock = 0
                    if self.bit_start is not None:
                        put(self.bit_start, rise_sample + 1, out_ann,
                            self.bit_ann)
                        self.bit_start = None
            level = pins[clock]
            if together and level != self.clock and level == pins[clock2] \
                    and pins[reset] == level_reset:
                # Both clocks took an edge, and nothing else changed.
                self.clock = level
                if level:
                    rise_sample = now
                    count = self.frame_count
                    if (count < frame_bits if pins[frame] else not count) \
                            and self.state == 'FRAMES':
                        # A bit of a frame, or between frames, that does
                        # not end one: most of the capture. take_frame_bit's
                        # path, inline, with its state in locals while
                        # one-sample pulses follow each other; written back
                        # before leaving the loop.
                        value = self.frame_value
                        while True:
                            bit = 1 - pins[data]
                            ann = bit_anns[bit]
                            if pins[frame]:
                                if not count:
                                    self.frame_start = now
                                value = (value << 1) | bit
                                count += 1
                            if not short_pulses:
                                break
                            rising = pins
                            try:
                                pins = wait(after_waiting)
                            except (EOFError, SystemError):
                                ended = True
                                break
                            now = self.samplenum
                            if now == rise_sample + 1:
                                break
                            # Both clocks fell at the sample after the rise.
                            put(rise_sample, rise_sample + 1, out_ann, ann)
                            if (count < frame_bits if pins[frame] else
                                    not count) and pins[clock] and \
                                    pins[clock2] and \
                                    pins[reset] == level_reset:
                                # Both rose again: the next bit.
                                rise_sample = now
                                continue
                            self.clock = 0
                            ann = None
                            break
                        self.frame_value, self.frame_count = value, count
                        if not short_pulses:
                            self.bit_start, self.bit_ann = now, ann
                            level_return = pins[ret]
                            conds = waiting[1]
                            continue
                        level_return = rising[ret]
                        if ann is None:
                            self.bit_start = None
                        else:
                            self.bit_start, self.bit_ann = rise_sample, ann
                        if ended:
                            pending = True
                            break
                        woke = True
                        continue
                    else:
                        rise(now, pins, level_return)
                elif self.bit_start is not None:
                    # The bit started at the rise, whichever path took it.
                    short_pulses = now - self.bit_start == 1
                    put(self.bit_start, now, out_ann, self.bit_ann)
                    self.bit_start = None
            else:
                self.take_changes(now, pins, level_reset, level_return)
                level_reset = pins[reset]
                rise_sample = None
            level_return = pins[ret]
            phases = reading if self.state == 'STATUS' else waiting
            together = self.clock_mismatch is None and self.clock is not None
            if not together:
                conds = phases[2]
            elif self.clock == 0:
                conds = phases[0]
            elif short_pulses and rise_sample == now:
                conds = after_reading if phases is reading else after_waiting
                pending = True
            else:
                conds = phases[1]
        now = self.samplenum
        if pending:
            # The capture ends with the clock low since the sample after
            # the rise, or at the rise itself: wait() tells them not apart.
            now = rise_sample + 1
            self.fall_after_rise(now)
        self.end_of_capture(now)
