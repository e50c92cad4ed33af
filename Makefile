# Front door for the common jobs; scripts/bootstrap.sh does the work and
# installs what a fresh Debian machine is missing.

.PHONY: example test bench bench-compare clean

# Builds everything and prints the rendered HTML report example.
example:
	@bash scripts/bootstrap.sh example

test:
	bash scripts/bootstrap.sh test

# The Google Benchmark suite, in the release tree build-bench.
bench:
	bash scripts/bootstrap.sh bench

# Torvo beside Jinja2, Django, ctemplate and Mustache on the comparison
# workloads: one table, and build-bench/bench-results.md and .png.
bench-compare:
	bash scripts/bootstrap.sh bench-compare

clean:
	rm -rf build build-*
