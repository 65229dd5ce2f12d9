"""Export of species of the bundled library to Cantera's YAML format."""


def export_cantera(species, path):
    raise NotImplementedError
