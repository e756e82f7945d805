@echo off
rem The sample's setup program: only its existence is checked.
