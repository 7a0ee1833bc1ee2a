##
## This file is part of Tavrenk.
##
## Copyright 2026 Tavrenk developers
## SPDX-License-Identifier: MIT
##

import sigrokdecode as srd

CLOCK, DATA, FRAME, RESET, RETURN, CLOCK2 = range(6)

(A_BIT, A_RESET, A_IMAGE, A_IMAGE_FIELD, A_DATA, A_CONTROL, A_CONFIG,
 A_STATUS_READ, A_STATUS_WORD, A_STATUS_FIELD, A_ERROR) = range(11)

PROM_TYPES = ('XC1718D', 'XC1736D', 'XC1765D', 'XC17128D', 'XC17256D', ' 1 MBit')
POLARITIES = ('Low', 'High')
CONTROL_CODES = {1: 'load start', 2: 'load complete'}

FRAME_BITS = 9
STATUS_BITS = 24

# The serial configuration format of the board's FPGA: after the leading
# ones, fields of fixed length (name, bits, what they must hold or None for
# a number, what is wrong otherwise), then frames, then closing ones.
HEADER_FIELDS = (
    ('Preamble', 4, (0, 0, 1, 0), 'the preamble is not 0010'),
    ('Length count', 24, None, None),
    ('Separator', 4, (1, 1, 1, 1), 'four 1 bits should follow the length count'),
)
IMAGE_FRAME_BITS = 75
IMAGE_FRAME_STOP = (1, 1, 1)


def prom_name(index):
    return PROM_TYPES[index] if index < len(PROM_TYPES) else 'unknown'


class ImageParser:
    '''Follows the fields of the configuration stream as its bits arrive.'''

    def __init__(self):
        self.field = 'leading ones'
        self.header = 0     # the header field being read
        self.bits = []      # the bits of the field being read
        self.start = None   # the sample its first bit was taken at
        self.frames = 0
        self.length_count = None

    def take(self, bit, sample):
        '''Returns (field name, text, error or None, start sample) when a
        field ends with this bit, else None.'''
        if self.start is None:
            self.start = sample
        self.bits.append(bit)
        if self.field == 'leading ones':
            if bit == 0:
                ones = len(self.bits) - 1
                self.field = 'header'
                self.bits = [0]
                start, self.start = self.start, sample
                if ones == 0:
                    return ('leading ones', 'No leading ones', 'the stream starts without leading ones', start)
                return ('leading ones', '%d leading ones' % ones, None, start)
            return None
        if self.field == 'header':
            name, size, wanted, problem = HEADER_FIELDS[self.header]
            if len(self.bits) < size:
                return None
            if wanted is None:
                self.length_count = int(self.text(), 2)
                text = '%s %d' % (name, self.length_count)
            else:
                text = '%s %s' % (name, self.text())
                problem = None if tuple(self.bits) == wanted else problem
            self.header += 1
            return self.next_field('header' if self.header < len(HEADER_FIELDS) else 'frame start', text, problem)
        if self.field == 'frame start':
            # A 0 starts a frame; 1 bits close the stream.
            self.field = 'frame' if bit == 0 else 'closing ones'
            return None
        if self.field == 'frame':
            if len(self.bits) < IMAGE_FRAME_BITS:
                return None
            self.frames += 1
            stop = tuple(self.bits[-len(IMAGE_FRAME_STOP):]) == IMAGE_FRAME_STOP
            return self.next_field('frame start', 'Frame %d' % self.frames,
                                   None if stop else 'frame %d does not end in 111' % self.frames)
        if self.field == 'closing ones' and bit == 0:
            self.field = 'after closing'
            start, self.start = self.start, sample
            return ('closing ones', 'Closing ones', 'a 0 bit among the closing ones', start)
        return None

    def closing(self):
        '''The closing ones read when the stream ends, if any.'''
        if self.field == 'closing ones' and self.bits:
            return ('%d closing ones' % len(self.bits), self.start)
        return None

    def next_field(self, field, text, error):
        start = self.start
        self.field, self.bits, self.start = field, [], None
        return (field, text, error, start)

    def text(self):
        return ''.join(str(b) for b in self.bits)


class Decoder(srd.Decoder):
    api_version = 3
    id = 'tavrenk'
    name = 'Tavrenk'
    longname = 'Tavrenk serial-PROM simulator link'
    desc = 'Parallel-port link to the Tavrenk serial-PROM simulator board.'
    license = 'mit'
    inputs = ['logic']
    outputs = []
    tags = ['Debug/trace']
    channels = (
        {'id': 'clock', 'name': 'Clock', 'desc': 'Clock (DB-25 pin 5), bits taken on its rising edge'},
        {'id': 'data', 'name': 'Data', 'desc': 'Data line (pin 3), the complement of the bit'},
        {'id': 'frame', 'name': 'Frame', 'desc': 'Frame line (pin 4), high while a frame is sent'},
        {'id': 'reset', 'name': 'Reset', 'desc': 'Reset line (pin 2), low holds the board in reset'},
        {'id': 'return', 'name': 'Return', 'desc': 'Return line (pin 12), low is a 1 bit'},
    )
    optional_channels = (
        {'id': 'clock2', 'name': 'Clock2', 'desc': 'Second clock line (pin 7), must follow clock'},
    )
    options = (
        {'id': 'image_bits', 'desc': 'Bits of the board image', 'default': 14832},
    )
    annotations = (
        ('bit', 'Bit'),
        ('reset', 'Reset pulse'),
        ('image', 'Board image'),
        ('image-field', 'Board image field'),
        ('data', 'Data byte'),
        ('control', 'Control code'),
        ('config', 'Configuration'),
        ('status-read', 'Status read'),
        ('status-word', 'Status word'),
        ('status-field', 'Status word field'),
        ('error', 'Protocol error'),
    )
    annotation_rows = (
        ('bits', 'Bits', (A_BIT,)),
        ('fields', 'Fields', (A_IMAGE_FIELD, A_STATUS_FIELD)),
        ('frames', 'Frames', (A_RESET, A_IMAGE, A_DATA, A_CONTROL, A_CONFIG, A_STATUS_READ, A_STATUS_WORD)),
        ('errors', 'Errors', (A_ERROR,)),
    )

    def __init__(self):
        self.reset()

    def reset(self):
        self.samplerate = None
        self.phase = 'frames'  # a capture may begin after the board was configured
        self.reset_start = None
        self.image = None
        self.image_start = None
        self.image_bits = 0
        self.frame_bits = []
        self.frame_start = None
        self.status_bits = []
        self.status_edges = []
        self.data_position = 0
        self.bit_start = None
        self.bit_text = None
        self.clock = None
        self.clock_mismatch = None

    def metadata(self, key, value):
        if key == srd.SRD_CONF_SAMPLERATE:
            self.samplerate = value

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def put_ann(self, ss, es, cls, texts):
        self.put(ss, es, self.out_ann, [cls, texts])

    def error(self, ss, es, text):
        self.put_ann(ss, es, A_ERROR, ['Protocol error: ' + text, 'Error: ' + text, 'E'])

    def duration(self, samples):
        if not self.samplerate:
            return '%d samples' % samples
        return '%d us' % round(samples * 1e6 / self.samplerate)

    # Reset

    def on_reset_fall(self, now):
        self.end_image(now)
        self.phase = 'reset'
        self.reset_start = now

    def on_reset_rise(self, now):
        if self.reset_start is not None:
            length = self.duration(now - self.reset_start)
            self.put_ann(self.reset_start, now, A_RESET, ['Reset pulse: ' + length, 'Reset', 'R'])
        self.phase = 'image'
        self.image = ImageParser()
        self.image_start = None
        self.image_bits = 0
        self.frame_bits = []
        self.status_bits = []
        self.data_position = 0

    # The board image

    def take_image_bit(self, bit, now):
        if self.image_start is None:
            self.image_start = now
        self.image_bits += 1
        field = self.image.take(bit, now)
        if field:
            name, text, problem, start = field
            self.put_ann(start, now, A_IMAGE_FIELD, [text])
            if problem:
                self.error(start, now, 'board image: ' + problem)
        if self.image_bits == self.options['image_bits']:
            self.end_image(now)
            self.phase = 'frames'

    def end_image(self, now):
        if self.phase != 'image' or self.image_start is None:
            return
        closing = self.image.closing()
        if closing:
            self.put_ann(closing[1], now, A_IMAGE_FIELD, [closing[0]])
        wanted = self.options['image_bits']
        length = '' if self.image.length_count is None else ', length count %d' % self.image.length_count
        if self.image_bits == wanted:
            texts = ['Board image: %d bits%s, complete' % (wanted, length), 'Image complete', 'Image']
        else:
            texts = ['Board image: %d of %d bits%s, incomplete' % (self.image_bits, wanted, length),
                     'Image incomplete', 'Image']
            self.error(self.image_start, now, 'board image incomplete (%d of %d bits)' % (self.image_bits, wanted))
        self.put_ann(self.image_start, now, A_IMAGE, texts)
        self.image_start = None

    # Frames

    def take_frame_bit(self, bit, frame_line, now):
        if frame_line:
            if not self.frame_bits:
                self.frame_start = now
            self.frame_bits.append(bit)
        elif self.frame_bits:
            self.close_frame(now)
            self.frame_bits = []

    def close_frame(self, now):
        bits, ss = self.frame_bits, self.frame_start
        if len(bits) != FRAME_BITS:
            self.error(ss, now, 'frame of %d bits' % len(bits))
            return
        value = int(''.join(str(b) for b in bits), 2)
        if bits[0] == 0:
            stored = ~value & 0xFF  # the data line shows the byte itself
            self.put_ann(ss, now, A_DATA, ['Data byte 0x%02X (#%d)' % (stored, self.data_position),
                                           'Data 0x%02X' % stored, '%02X' % stored])
            self.data_position += 1
            return
        command, operand = value >> 4, value & 0x0F
        if command == 0b11000:
            name = CONTROL_CODES.get(operand, 'ignored')
            if operand == 1:
                self.data_position = 0
            self.put_ann(ss, now, A_CONTROL, ['Control code %d: %s' % (operand, name),
                                              'Control %d' % operand, 'C%d' % operand])
        elif command == 0b11010:
            prom, polarity = operand >> 1, POLARITIES[operand & 1]
            self.put_ann(ss, now, A_CONFIG,
                         ['Configuration: PROM type %d (%s), RESET polarity %s' % (prom, prom_name(prom), polarity),
                          'Config %d %s' % (prom, polarity), 'Cfg'])
        elif value == 0b110111111:
            self.put_ann(ss, now, A_STATUS_READ, ['Status read', 'Status', 'S'])
            self.status_bits = []
            self.status_edges = []
            self.phase = 'status'
        else:
            self.error(ss, now, 'unknown command frame %s' % ''.join(str(b) for b in bits))

    def take_status_bit(self, bit, now):
        self.status_bits.append(bit)
        self.status_edges.append(now)
        if len(self.status_bits) < STATUS_BITS:
            return
        self.phase = 'frames'
        b, e = self.status_bits, self.status_edges
        end = e[-1] + 1  # the last bit is taken at its edge

        def number(first, last):
            return int(''.join(str(x) for x in b[first:last]), 2)

        word = sum(bit << i for i, bit in enumerate(b))
        prom, polarity, count = number(0, 3), POLARITIES[b[3]], number(4, 21)
        flags = 2 * b[21] + b[22]
        board = ', 256-kbit board' if flags & 1 else ''
        note = ' (all zeros: also what an absent or unconfigured board answers)' if word == 0 else ''
        self.put_ann(e[0], end, A_STATUS_WORD,
                     ['Status word 0x%06X: PROM type %d (%s), RESET polarity %s, byte count %d, flags %d%s%s' %
                      (word, prom, prom_name(prom), polarity, count, flags, board, note),
                      'Status %d %s %d' % (prom, polarity, count), 'Word'])
        fields = ((0, 3, 'PROM type %d' % prom), (3, 4, 'Polarity ' + polarity), (4, 21, 'Count %d' % count),
                  (21, 23, 'Flags %d' % flags), (23, 24, 'Unused'))
        for first, last, text in fields:
            self.put_ann(e[first], e[last] if last < STATUS_BITS else end, A_STATUS_FIELD, [text])

    # Bits

    def on_clock_rise(self, now, pins, return_before):
        if self.phase == 'reset':
            return
        if self.phase == 'status':
            bit = 1 if return_before == 0 else 0  # a low return line is a 1 bit
            self.bit_start, self.bit_text = now, 'R%d' % bit
            self.take_status_bit(bit, now)
            return
        bit = 1 - pins[DATA]  # the data line carries the complement
        self.bit_start, self.bit_text = now, str(bit)
        if self.phase == 'image':
            self.take_image_bit(bit, now)
        else:
            self.take_frame_bit(bit, pins[FRAME], now)

    def on_clock_fall(self, now):
        if self.bit_start is not None:
            self.put_ann(self.bit_start, now, A_BIT, [self.bit_text])
            self.bit_start = None

    def check_clocks(self, now, pins):
        '''The board takes the clock only while both lines agree.'''
        if pins[CLOCK] != pins[CLOCK2]:
            if self.clock_mismatch is None:
                self.clock_mismatch = now
            return False
        if self.clock_mismatch is not None:
            self.error(self.clock_mismatch, now, 'clock and clock2 disagree')
            self.clock_mismatch = None
        return True

    def decode(self):
        has_clock2 = self.has_channel(CLOCK2)
        conditions = [{CLOCK: 'e'}, {RESET: 'e'}, {RETURN: 'e'}]
        if has_clock2:
            conditions.append({CLOCK2: 'e'})
        pins = self.wait()
        level_reset, level_return = pins[RESET], pins[RETURN]
        self.clock = pins[CLOCK] if not has_clock2 or pins[CLOCK] == pins[CLOCK2] else None
        while True:
            pins = self.wait(conditions)
            now = self.samplenum
            if pins[RESET] != level_reset:
                level_reset = pins[RESET]
                if level_reset:
                    self.on_reset_rise(now)
                else:
                    self.on_reset_fall(now)
            if not has_clock2 or self.check_clocks(now, pins):
                if self.clock is not None and pins[CLOCK] != self.clock:
                    if pins[CLOCK]:
                        self.on_clock_rise(now, pins, level_return)
                    else:
                        self.on_clock_fall(now)
                self.clock = pins[CLOCK]
            level_return = pins[RETURN]
