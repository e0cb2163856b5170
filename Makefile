# The README's two commands: `make run` and `make test`.
PACKAGES := build-essential cmake pkg-config libsdl2-dev libopenmpt-dev liblzo2-dev libpng-dev \
            libfreetype-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth python3-lzo kbd \
            fonts-dejavu-core
JOBS ?= $(shell nproc)

.PHONY: run test bench asan deps build clean fuzz soak

run: build
	cd build/issue && ../jqreader $(ARGS)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

bench: build
	./build/bench/jqbench

asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

# Installs the Debian packages that are missing (as root), or names the command that would.
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:" $$missing; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "missing packages; run:"; echo "  sudo apt-get install $$missing"; exit 1; \
	  fi; \
	fi

clean:
	rm -rf build build-asan
