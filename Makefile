# Front door for the common jobs; scripts/bootstrap.sh does the work and
# installs what a fresh Debian machine is missing.

FUZZ_SECONDS ?= 60

.PHONY: example test test-threads bench bench-compare fuzz clean

# Builds the library, the plugins and the tool, and prints the rendered HTML
# report example.
example:
	@bash scripts/bootstrap.sh example

test:
	bash scripts/bootstrap.sh test

# The tests of concurrent use built with ThreadSanitizer, in build-tsan.
test-threads:
	bash scripts/bootstrap.sh test-threads

# The Google Benchmark suite, in the release tree build-bench.
bench:
	bash scripts/bootstrap.sh bench

# Torvo beside Jinja2, Django, ctemplate and Mustache on the comparison
# workloads: one table, and build-bench/bench-results.md and .png.
bench-compare:
	bash scripts/bootstrap.sh bench-compare

# The libFuzzer targets, built with clang in build-fuzz, run side by side
# for FUZZ_SECONDS seconds (default 60), each in FUZZ_JOBS processes.
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/bootstrap.sh fuzz

clean:
	rm -rf build build-*
