"""python -m vorel: the vorel command."""

import sys

from vorel.cli import main

sys.exit(main())
