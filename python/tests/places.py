"""Where the tests find the project, its tables, its example and the built programs."""
import os
from pathlib import Path

SOURCE = Path(os.environ.get("QV_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BIN = Path(os.environ["QV_BIN_DIR"]).resolve() if "QV_BIN_DIR" in os.environ else None
DATA = SOURCE / "data"
UBIQUITIN = DATA / "examples" / "1ubq.pdb"
