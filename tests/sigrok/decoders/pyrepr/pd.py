##
## Tests of the Tavrenk decoder: its Python output through sigrok-cli.
##

import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'pyrepr'
    name = 'Python repr'
    longname = 'Python output as annotations'
    desc = 'The Python packets of the decoder below, as text.'
    license = 'gplv2+'
    inputs = ['tavrenk']
    outputs = []
    tags = ['Util']
    annotations = (
        ('packet', 'Packet'),
    )

    def __init__(self):
        self.reset()

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self, ss, es, data):
        self.put(ss, es, self.out_ann, [0, [repr(data)]])
