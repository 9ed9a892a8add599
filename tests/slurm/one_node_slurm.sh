# Sourced by tests/slurm and bench/scaling.sh: a private one-node Slurm on localhost, as root.
#   one_node_slurm_missing      prints why none can be started here (and returns 0), or nothing
#   start_one_node_slurm DIR CPUS
#                               munged, slurmctld and slurmd with their key, state, logs and a
#                               socket in DIR, on two free ports; exports SLURM_CONF; waits
#                               until the node is idle. Returns 1 (after the logs) when it is not.
#   stop_one_node_slurm         cancels every job of that Slurm and stops the daemons started,
#                               by the ids they were started with
# proctrack/linuxproc and task/none: no cgroups needed.

one_node_slurm_pids=()

one_node_slurm_missing() {
  local tool
  for tool in munged slurmctld slurmd sbatch squeue scancel scontrol sinfo; do
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
      echo "$tool not found (install slurm-wlm and munge: scripts/install-deps.sh --with-tests)"
      return 0
    fi
  done
  [ "$(id -u)" = 0 ] || echo "a private Slurm needs root"
}

one_node_slurm_logs() {
  local log
  for log in "$1"/slurmctld.log "$1"/slurmd.log "$1"/munge/munged.out; do
    [ -f "$log" ] && { echo "--- $log"; grep -v -i 'pmix' "$log" | tail -n 20; } >&2
  done
}

# A port on localhost that nothing listens on now.
one_node_slurm_free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
  done
}

start_one_node_slurm() {
  local dir="$1" cpus="$2" ctld_port slurmd_port host
  export PATH="$PATH:/usr/sbin"
  ctld_port="$(one_node_slurm_free_port)"
  slurmd_port="$(one_node_slurm_free_port)"
  while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port="$(one_node_slurm_free_port)"; done
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool"
  chmod 755 "$dir"
  chmod 711 "$dir/munge"
  head -c 1024 /dev/urandom >"$dir/munge/munge.key"
  chmod 400 "$dir/munge/munge.key"
  munged -F --force --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munge/munged.pid" --seed-file="$dir/munge/munged.seed" \
    >"$dir/munge/munged.out" 2>&1 &
  one_node_slurm_pids+=($!)
  for _ in $(seq 50); do [ -S "$dir/munge/munge.socket" ] && break; sleep 0.1; done
  [ -S "$dir/munge/munge.socket" ] || { one_node_slurm_logs "$dir"; return 1; }

  host="$(hostname -s 2>/dev/null || uname -n)"
  export SLURM_CONF="$dir/slurm.conf"
  cat >"$SLURM_CONF" <<EOF
ClusterName=lxtest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MpiDefault=none
MailProg=/bin/true
MinJobAge=600
NodeName=lxnode NodeAddr=127.0.0.1 NodeHostname=$host CPUs=$cpus State=UNKNOWN
PartitionName=lxtest Nodes=lxnode Default=YES MaxTime=INFINITE State=UP
EOF
  slurmctld -D -i -f "$SLURM_CONF" >"$dir/slurmctld.out" 2>&1 &
  one_node_slurm_pids+=($!)
  slurmd -D -f "$SLURM_CONF" -N lxnode >"$dir/slurmd.out" 2>&1 &
  one_node_slurm_pids+=($!)
  for _ in $(seq 150); do
    [ "$(sinfo -h -N -o %t 2>/dev/null)" = idle ] && return 0
    sleep 0.2
  done
  echo "the node did not come up: $(sinfo -N 2>&1)" >&2
  one_node_slurm_logs "$dir"
  return 1
}

stop_one_node_slurm() {
  local i pid
  if [ -n "${SLURM_CONF:-}" ] && [ -f "$SLURM_CONF" ]; then
    scancel --quiet --full --user=root 2>/dev/null
    for _ in $(seq 50); do [ -z "$(squeue -h 2>/dev/null)" ] && break; sleep 0.2; done
  fi
  # In the reverse order of their start.
  for ((i = ${#one_node_slurm_pids[@]} - 1; i >= 0; i--)); do
    kill "${one_node_slurm_pids[i]}" 2>/dev/null
  done
  for pid in "${one_node_slurm_pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  one_node_slurm_pids=()
  return 0
}
