#!/usr/bin/env cwl-runner
# qv score as a CWL tool: the structures (files or folders) in, one table out.
# It runs the qv found on PATH, as any other command of the workflow.
#   cwltool workflows/cwl/qv-score.cwl --structures models/ --threads 4
cwlVersion: v1.2
class: CommandLineTool
label: qv score
doc: |
  Scores structure files (PDB or mmCIF, plain or gzip) with calQV and
  calQVSCB4, one row each in input order: tab-separated values, or JSON Lines
  with json. A structure that cannot be scored is a row whose status is
  failed (qv exits 1, which counts as success here); no tables or a usage
  error fail the step. Paths in the table start at the inputs' own names.
requirements:
  # The inputs under their own names in the working folder, so that the path
  # column reads models/1ubq.pdb, as qv score run beside the folder writes it.
  InitialWorkDirRequirement:
    listing: $(inputs.structures)
baseCommand: [qv, score]
arguments: [--quiet]
inputs:
  structures:
    type:
      type: array
      items: [File, Directory]
      inputBinding:
        valueFrom: $(self.basename)
    doc: Structure files, or folders searched for them recursively (their names told apart)
    inputBinding:
      position: 1
  data:
    type: Directory?
    doc: Folder of the count tables (default, the tables qv finds)
    inputBinding:
      prefix: --data
  threads:
    type: int?
    doc: Threads (default, every CPU)
    inputBinding:
      prefix: --threads
  program:
    type:
      - "null"
      - type: enum
        symbols: [both, calQV, calQVSCB4]
    doc: Which programs to run (default both)
    inputBinding:
      prefix: --program
  all_models:
    type: boolean?
    doc: A row for every model of a file (default, the first)
    inputBinding:
      prefix: --all-models
  json:
    type: boolean?
    doc: JSON Lines instead of tab-separated values
    inputBinding:
      prefix: --json
  output_name:
    type: string
    default: scores.tsv
    doc: Name of the table
outputs:
  scores:
    type: stdout
stdout: $(inputs.output_name)
successCodes: [0, 1]
