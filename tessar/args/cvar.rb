# cvar.rb - the script side of the cvar registry: one Vyr::Cvar per registered cvar sits in
# $cvars, and reads and writes its value through FFI::Misc on demand, so it never goes stale.
module Vyr
  class Cvar
    attr_reader :name, :description, :type

    def initialize(name, desc, type)
      @name = name
      @description = desc
      @type = type
    end

    def value
      $vyr.ffi_misc.cvar_get(@name)
    end

    def value=(val)
      $vyr.ffi_misc.cvar_set(@name, val.to_s)
    end

    def locked
      $vyr.ffi_misc.cvar_islocked(@name)
    end
  end
end

VYRCvar = Vyr::Cvar
