# A private D-Bus for the end-to-end scripts (sourced): only the services a run names can be
# started on it. Needs `work` (a scratch folder), `pids`, `wait_for` and `fail` from the script;
# `run_as` and `bus_user` when the bus belongs to the desktop's user.

bus_count=${bus_count:-0}
[ -n "${run_as+set}" ] || run_as=()

# start_bus <session|system> [service...]: a bus of that kind whose only activatable services are
# the named ones of those installed, so that no test depends on what else is installed (desktops
# add services that claim notifications and the portal); sets bus_address.
start_bus() {
    local kind=$1 n service
    shift
    n=bus$((++bus_count))
    mkdir -p "$work/services-$n"
    for service in "$@"; do
        cp "/usr/share/dbus-1/services/$service.service" "$work/services-$n/" || fail "no D-Bus service $service"
    done
    cat >"$work/bus-$n.conf" <<XML
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$kind</type>
  <listen>unix:path=$work/bus-$n.socket</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$work/services-$n</servicedir>
  <policy context="default">
    <allow user="root"/>
    <allow user="$(id -un "${bus_user:-$(id -u)}")"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
XML
    "${run_as[@]}" dbus-daemon --config-file="$work/bus-$n.conf" --nofork --print-address=4 4>"$work/bus-$n" 2>/dev/null &
    pids+=($!)
    wait_for 20 test -s "$work/bus-$n" || fail "no $kind bus"
    bus_address=$(head -n1 "$work/bus-$n")
}
