##
## Tests of the Tavrenk decoder: its Python output through sigrok-cli.
##

'''
Shows each Python packet of the decoder below it as one annotation, the
packet's repr(), spanning the packet's samples: what sigrok-test's runtc
writes for a 'python' output, which sigrok-cli has no option for.
'''

from .pd import Decoder
