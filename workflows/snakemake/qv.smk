# Rules that score structures with qv: qv_score_shard scores one of
# config["shards"] slices of the input (qv score --shard K/N), so that the
# slices run as jobs of their own; qv_table joins them into the table one
# qv score run writes (the header once, the slices' rows in order); qv_report
# writes qv report's page of the same input. Include this file and set:
#   models   a folder, a structure file or @LIST (what qv score takes)
#   out      the folder for the outputs (default qv)
#   shards   how many slices (default 1)
#   data     a folder of count tables (default: the ones qv finds)
#   qv       the qv command (default qv, from PATH)
# qv exits 1 when some structures could not be scored: their rows say why
# (status failed), so the rules take it as done; any other failure fails.
QV_MODELS = config["models"]
QV_OUT = config.get("out", "qv")
QV_SHARDS = int(config.get("shards", 1))
QV_DATA = ["--data", config["data"]] if config.get("data") else []
QV_COMMAND = config.get("qv", "qv")


rule qv_score_shard:
    input:
        QV_MODELS,
    output:
        QV_OUT + "/shards/scores.{shard}.tsv",
    params:
        qv=QV_COMMAND,
        data=QV_DATA,
        shards=QV_SHARDS,
    threads: 4
    shell:
        "{params.qv:q} score -q -j {threads} {params.data:q} --shard {wildcards.shard}/{params.shards} {input:q}"
        " > {output:q}.part || [ $? -eq 1 ]; mv {output:q}.part {output:q}"


rule qv_table:
    input:
        expand(QV_OUT + "/shards/scores.{shard}.tsv", shard=range(1, QV_SHARDS + 1)),
    output:
        QV_OUT + "/scores.tsv",
    shell:
        "{{ head -n 1 {input[0]:q}; for shard in {input:q}; do tail -n +2 \"$shard\"; done; }} > {output:q}"


rule qv_report:
    input:
        QV_MODELS,
    output:
        QV_OUT + "/report.html",
    params:
        qv=QV_COMMAND,
        data=QV_DATA,
    threads: 4
    shell:
        "{params.qv:q} report -q -j {threads} {params.data:q} {input:q} -o {output:q}.part.html || [ $? -eq 1 ];"
        " mv {output:q}.part.html {output:q}"
